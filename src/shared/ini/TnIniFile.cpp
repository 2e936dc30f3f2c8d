/*
 * Keeps a settings file in memory as sections of lines, so that saving gives back the comments,
 * blank lines and key order around a changed value. FromBytes chooses the encoding and passes the
 * text line by line to LerLinha; ToBytes writes the sections out again in the encoding found, with
 * CR LF line ends. Sections and keys are found through indexes that hold positions, so erased
 * entries are marked and stay in place instead of being removed. Carregar and Salvar only add the
 * file access around these two.
 */
#include "shared/ini/TnIniFile.h"

#include "shared/arquivo/ArquivoAtomico.h"
#include "shared/programa/ErroSistema.h"
#include "shared/texto/CodePage.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tn {

namespace {

// Stands for a line break inside a stored value; Ler turns it into CR LF, whichever form of break
// was given to Gravar.
const QString kQuebra = QStringLiteral("{#13#10}");
const QString kCrLf = QStringLiteral("\r\n");
// Far beyond any settings file; refusing protects memory from a wrong path.
constexpr qint64 kTamanhoMaximo = qint64(512) * 1024 * 1024;

// Used for storing and for looking up alike, which makes section and key names case-insensitive.
QString ChaveIndice(const QString& nome) {
    return nome.toLower();
}

// Every line break, whatever its form, becomes the marker: a value must stay
// on its line or it would turn into keys of its own on the next load.
QString CodificarValor(const QString& valor) {
    if (!valor.contains(u'\r') && !valor.contains(u'\n')) {
        return valor;
    }
    QString r;
    r.reserve(valor.size() + 16);
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        if (c == u'\r') {
            // CR LF is one break: "a\r\nb" gets one marker, while "a\n\rb" gets two.
            if (i + 1 < valor.size() && valor[i + 1] == u'\n') {
                ++i;
            }
            r += kQuebra;
        } else if (c == u'\n') {
            r += kQuebra;
        } else {
            r += c;
        }
    }
    return r;
}

QString Decodificar16(const QByteArray& b, qsizetype inicio, bool bigEndian) {
    const qsizetype n = (b.size() - inicio) / 2; // an odd last byte carries no character
    QString s(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(s.data());
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + inicio;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned a = p[2 * i], c = p[2 * i + 1];
        // The bytes 41 00 read as little endian give 0x0041, "A"; as big endian they give 0x4100.
        d[i] = static_cast<char16_t>(bigEndian ? (a << 8 | c) : (c << 8 | a));
    }
    return s;
}

QByteArray Codificar16(const QString& s, bool bigEndian) {
    QByteArray b;
    b.reserve(2 + s.size() * 2);
    b.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : s) {
        const char alto = static_cast<char>(c.unicode() >> 8);
        const char baixo = static_cast<char>(c.unicode() & 0xFF);
        b.append(bigEndian ? alto : baixo);
        b.append(bigEndian ? baixo : alto);
    }
    return b;
}

} // namespace

TnIniFile::TnIniFile() {
    Limpar();
}

void TnIniFile::Limpar() {
    FSecoes.clear();
    FIndice.clear();
    // The section for lines before the first header, always at position 0, where FromBytes starts
    // reading. It is not entered in FIndice, so no name leads to it.
    Secao preambulo;
    preambulo.preambulo = true;
    FSecoes.push_back(std::move(preambulo));
    FCodificacao = Codificacao::Utf8;
}

TnIniFile::Secao* TnIniFile::Achar(const QString& secao) {
    const auto it = FIndice.constFind(ChaveIndice(secao));
    return it == FIndice.cend() ? nullptr : &FSecoes[static_cast<size_t>(*it)];
}

const TnIniFile::Secao* TnIniFile::Achar(const QString& secao) const {
    const auto it = FIndice.constFind(ChaveIndice(secao));
    return it == FIndice.cend() ? nullptr : &FSecoes[static_cast<size_t>(*it)];
}

TnIniFile::Secao& TnIniFile::ObterOuCriar(const QString& secao) {
    if (Secao* s = Achar(secao)) {
        return *s;
    }
    Secao nova;
    nova.nome = secao;
    // Taken before the push, the size is the position the new section will have. Its cabecalho
    // stays null, which tells ToBytes to build the header from the name.
    FIndice.insert(ChaveIndice(secao), static_cast<qsizetype>(FSecoes.size()));
    FSecoes.push_back(std::move(nova));
    return FSecoes.back();
}

// Empty lines are only counted until the next line shows where they belong: before a header they
// become the end gap of the section, before other lines they become lines of it. In "x=1", an
// empty line, "[B]", a key added later to the first section is thus written right after x=1, above
// the gap.
void TnIniFile::LerLinha(QStringView texto, qsizetype& atual, int& vaziasPendentes) {
    if (texto.isEmpty()) {
        ++vaziasPendentes;
        return;
    }
    const QStringView limpo = texto.trimmed();
    // Blanks around and inside the brackets do not count: " [ Geral ] " names the section "Geral".
    // The size test keeps a lone "[" out.
    if (limpo.size() >= 2 && limpo.front() == u'[' && limpo.back() == u']') {
        FSecoes[static_cast<size_t>(atual)].vaziasNoFim += vaziasPendentes;
        vaziasPendentes = 0;
        const QString nome = limpo.mid(1, limpo.size() - 2).trimmed().toString();
        const auto it = FIndice.constFind(ChaveIndice(nome));
        if (it != FIndice.cend()) {
            // A repeated header continues the first section of that name, so
            // every key stays reachable and erasing the section erases all.
            atual = *it;
            // The repeated header itself is not stored, so saving writes the joined keys under the
            // first one.
            return;
        }
        Secao& nova = ObterOuCriar(nome);
        nova.cabecalho = texto.toString();
        atual = static_cast<qsizetype>(FSecoes.size()) - 1;
        return;
    }
    Secao& s = FSecoes[static_cast<size_t>(atual)];
    // A section continued by a repeated header already has an end gap; it now lies between lines,
    // so it is turned into lines together with the pending ones.
    for (vaziasPendentes += s.vaziasNoFim, s.vaziasNoFim = 0; vaziasPendentes > 0;
         --vaziasPendentes) {
        s.linhas.push_back(Linha{QString(), QString(), QString(), false});
    }
    Linha linha;
    const qsizetype igual = texto.indexOf(u'=');
    const QChar primeiro = limpo.isEmpty() ? QChar() : limpo.front(); // blanks only
    // The first "=" separates: "a=b=c" is key "a" with value "b=c". A line that starts with "="
    // has no key.
    const QStringView chave = igual > 0 ? texto.left(igual).trimmed() : QStringView();
    if (!s.preambulo && !chave.isEmpty() && primeiro != u';' && primeiro != u'#') {
        linha.chave = chave.toString();
        linha.valor = texto.mid(igual + 1).toString();
        // The line itself is kept only where rebuilding it would change it.
        if (chave.size() != igual) {
            // In "x =1" the key has one character but "=" stands at position 2; rebuilt, the line
            // would lose its blank.
            linha.original = texto.toString();
        }
        const QString k = ChaveIndice(linha.chave);
        // The first of several equal keys is the one read and changed; later ones stay as lines
        // outside the index.
        if (!s.indice.contains(k)) {
            s.indice.insert(k, static_cast<qsizetype>(s.linhas.size()));
        }
    } else {
        // A line without a key keeps its whole text in valor and leaves chave empty, which is how
        // ToBytes and LinhasSemChave recognise it.
        linha.valor = texto.toString();
    }
    s.linhas.push_back(std::move(linha));
}

void TnIniFile::FromBytes(const QByteArray& bytes) {
    Limpar();
    QString texto;
    // Byte order marks are tested first, then UTF-8 without a mark, which Limpar has already set
    // as the encoding. Windows-1252 comes last, for bytes that do not pass as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FCodificacao = Codificacao::Utf8ComBom;
        texto = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        FCodificacao = Codificacao::Utf16LE;
        texto = Decodificar16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        FCodificacao = Codificacao::Utf16BE;
        texto = Decodificar16(bytes, 2, true);
    } else if (EhUtf8Valido(bytes)) {
        texto = QString::fromUtf8(bytes);
    } else {
        FCodificacao = Codificacao::Windows1252;
        texto = DeWindows1252(bytes);
    }

    int vaziasPendentes = 0;
    qsizetype atual = 0;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        LerLinha(QStringView(texto).mid(inicio, i - inicio), atual, vaziasPendentes);
        // CR LF, a lone CR and a lone LF each end one line.
        if (c == u'\r' && i + 1 < n && texto[i + 1] == u'\n') {
            ++i;
        }
        inicio = i + 1;
    }
    // A last line without a break is read too; ToBytes will end it with CR LF.
    if (inicio < n) {
        LerLinha(QStringView(texto).mid(inicio), atual, vaziasPendentes);
    }
    FSecoes[static_cast<size_t>(atual)].vaziasNoFim += vaziasPendentes;
}

QByteArray TnIniFile::ToBytes() const {
    QString texto;
    bool ultimaVazia = true; // nothing written yet: a new first section needs no gap
    auto escrever = [&](const QString& linha) {
        texto += linha;
        texto += kCrLf;
        ultimaVazia = linha.isEmpty();
    };
    for (const Secao& s : FSecoes) {
        if (s.apagada) {
            continue;
        }
        if (!s.preambulo) {
            // Null marks a section created in memory, which gets an empty line before it unless
            // one is there. A loaded header goes out as it was read, with the gaps the file had.
            if (s.cabecalho.isNull()) {
                if (!ultimaVazia) {
                    escrever(QString());
                }
                escrever(u'[' + s.nome + u']');
            } else {
                escrever(s.cabecalho);
            }
        }
        for (const Linha& l : s.linhas) {
            if (l.apagada) {
                continue;
            }
            if (!l.original.isNull()) {
                escrever(l.original);
            } else if (l.chave.isEmpty()) {
                escrever(l.valor);
            } else {
                texto += l.chave;
                texto += u'=';
                escrever(l.valor);
                // For a key with an empty value escrever sees an empty text and notes an empty
                // line, although "x=" was written; without this the next new section would lose
                // its gap.
                ultimaVazia = false;
            }
        }
        for (int k = 0; k < s.vaziasNoFim; ++k) {
            escrever(QString());
        }
    }

    switch (FCodificacao) {
    case Codificacao::Utf8ComBom:
        return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
    case Codificacao::Utf16LE:
        return Codificar16(texto, false);
    case Codificacao::Utf16BE:
        return Codificar16(texto, true);
    case Codificacao::Windows1252:
        // A character the old code page lacks would turn into "?" for good;
        // UTF-8 keeps it, and this system reads UTF-8 first.
        if (CabeEmWindows1252(texto)) {
            return ParaWindows1252(texto);
        }
        return texto.toUtf8();
    case Codificacao::Utf8:
        break;
    }
    return texto.toUtf8();
}

// A file that does not exist counts as an empty one and succeeds. After a failure the object is
// empty as well, since the old content goes before anything is checked.
bool TnIniFile::Carregar(const QString& caminho, QString* erro) {
    Limpar();
    const QFileInfo info(caminho);
    if (!info.exists()) {
        return true;
    }
    auto falhar = [&](const QString& motivo) {
        if (erro != nullptr) {
            *erro =
                QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, motivo);
        }
        return false;
    };
    if (info.isDir()) {
        return falhar(TextoErroWindows(EISDIR));
    }
    if (info.size() > kTamanhoMaximo) {
        return falhar(QStringLiteral("arquivo grande demais para um arquivo de configuração"));
    }
    QFile f(caminho);
    // Cleared so that a code left by an earlier call is not reported as the cause; if it is still
    // 0 after the failure, Qt's own text is used.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int codigo = errno;
        return falhar(codigo != 0 ? TextoErroWindows(codigo) : f.errorString());
    }
    const QByteArray bytes = f.readAll();
    // Checked before parsing: a partly read file taken as whole would lose its remaining keys at
    // the next save.
    if (f.error() != QFileDevice::NoError) {
        return falhar(f.errorString());
    }
    FromBytes(bytes);
    return true;
}

bool TnIniFile::Salvar(const QString& caminho, QString* erro) const {
    return GravarArquivoAtomico(caminho, ToBytes(), erro);
}

bool TnIniFile::TemSecao(const QString& secao) const {
    return Achar(secao) != nullptr;
}

bool TnIniFile::TemChave(const QString& secao, const QString& chave) const {
    const Secao* s = Achar(secao);
    return s != nullptr && s->indice.contains(ChaveIndice(chave));
}

QStringList TnIniFile::Secoes() const {
    QStringList nomes;
    for (const Secao& s : FSecoes) {
        if (!s.apagada && !s.preambulo) {
            nomes.append(s.nome);
        }
    }
    return nomes;
}

QStringList TnIniFile::Chaves(const QString& secao) const {
    QStringList nomes;
    if (const Secao* s = Achar(secao)) {
        // Goes by position because the index comparison below needs it to tell the first copy of a
        // key from later ones.
        for (qsizetype i = 0; i < static_cast<qsizetype>(s->linhas.size()); ++i) {
            const Linha& l = s->linhas[static_cast<size_t>(i)];
            // A repeated key is listed once, where it is read from.
            if (!l.apagada && !l.chave.isEmpty() && s->indice.value(ChaveIndice(l.chave)) == i) {
                nomes.append(l.chave);
            }
        }
    }
    return nomes;
}

// Returns lines that are neither keys, blanks nor comments, with their outer blanks kept.
QStringList TnIniFile::LinhasSemChave(const QString& secao) const {
    QStringList linhas;
    if (const Secao* s = Achar(secao)) {
        for (const Linha& l : s->linhas) {
            const QString limpo = l.valor.trimmed();
            if (l.apagada || !l.chave.isEmpty() || limpo.isEmpty() ||
                limpo.startsWith(QLatin1Char(';')) || limpo.startsWith(QLatin1Char('#'))) {
                continue;
            }
            linhas.append(l.valor);
        }
    }
    return linhas;
}

// The value as it stands in the file, break markers included.
QString TnIniFile::lerBruto(const QString& secao, const QString& chave,
                            const QString& padrao) const {
    const Secao* s = Achar(secao);
    if (s == nullptr) {
        return padrao;
    }
    const auto it = s->indice.constFind(ChaveIndice(chave));
    return it == s->indice.cend() ? padrao : s->linhas[static_cast<size_t>(*it)].valor;
}

QString TnIniFile::Ler(const QString& secao, const QString& chave, const QString& padrao) const {
    // Tested first so that padrao comes back untouched; a marker in it is not turned into a break.
    if (!TemChave(secao, chave)) {
        return padrao;
    }
    QString valor = lerBruto(secao, chave);
    valor.replace(kQuebra, kCrLf);
    return valor;
}

void TnIniFile::Gravar(const QString& secao, const QString& chave, const QString& valor) {
    Secao& s = ObterOuCriar(secao);
    const QString codificado = CodificarValor(valor);
    const QString k = ChaveIndice(chave);
    const auto it = s.indice.constFind(k);
    if (it != s.indice.cend()) {
        Linha& l = s.linhas[static_cast<size_t>(*it)];
        // Writing the same value again leaves the line as the file had it. A new value drops the
        // kept text: " x =1" set to 2 is saved as "x=2", with the key spelled as in the file.
        if (l.valor != codificado) {
            l.valor = codificado;
            l.original = QString();
        }
        return;
    }
    // The position is taken before the push, as in ObterOuCriar; the new line goes after the last
    // one of the section.
    s.indice.insert(k, static_cast<qsizetype>(s.linhas.size()));
    s.linhas.push_back(Linha{chave, codificado, QString(), false});
}

void TnIniFile::ApagarSecao(const QString& secao) {
    Secao* s = Achar(secao);
    if (s == nullptr) {
        return;
    }
    *s = Secao();
    // The emptied section keeps its place, because removing it would shift the positions FIndice
    // holds for those after it. Writing to the same name later creates a new section at the end.
    s->apagada = true;
    FIndice.remove(ChaveIndice(secao));
}

void TnIniFile::ApagarChave(const QString& secao, const QString& chave) {
    Secao* s = Achar(secao);
    const QString k = ChaveIndice(chave);
    if (s == nullptr || !s->indice.contains(k)) {
        return;
    }
    // Every copy goes, or a repeated key would come back into view.
    for (Linha& l : s->linhas) {
        if (!l.apagada && !l.chave.isEmpty() && ChaveIndice(l.chave) == k) {
            // The line is blanked but stays in the list, so the positions in s->indice remain
            // right for the other keys.
            l = Linha();
            l.apagada = true;
        }
    }
    s->indice.remove(k);
}

} // namespace tn
