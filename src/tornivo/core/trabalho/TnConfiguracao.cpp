#include "tornivo/core/trabalho/TnConfiguracao.h"

#include "shared/ini/Cripto.h"
#include "shared/ini/TnIniFile.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/CodePage.h"
#include "tornivo/core/trabalho/LogTrabalho.h"

#include <QSet>

namespace tn::tornivo {

namespace {

const QString kMemoFirebird = QStringLiteral("MemoFirebird");
const QString kPrefixoBase = QStringLiteral("fb_");

bool EhSecaoBase(const QString& secao) {
    return secao.startsWith(kPrefixoBase, Qt::CaseInsensitive);
}

// Fields keep "\n" between lines in memory; the store hands back CR LF.
QString DeArmazenado(QString valor) {
    valor.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return valor;
}

// The program on Windows encrypts and decrypts the bytes of its ANSI code
// page, Windows-1252; a file that came from there keeps getting such bytes,
// or that program would read back another password.
QString Cifrar(const QString& senha, bool windows1252) {
    const bool cabe = windows1252 && CabeEmWindows1252(senha);
    return QString::fromLatin1(Criptografar(cabe ? ParaWindows1252(senha) : ParaAnsi(senha)));
}

QString Decifrar(const QString& armazenado, bool windows1252) {
    const QByteArray bytes = Descriptografar(armazenado.toLatin1());
    // In a Windows-1252 file, bytes that happen to be valid UTF-8 ("Ã©")
    // are still Windows-1252.
    return windows1252 ? DeWindows1252(bytes) : DeAnsi(bytes);
}

bool EhWindows1252(const TnIniFile& ini) {
    return ini.CodificacaoLida() == TnIniFile::Codificacao::Windows1252;
}

template <class T>
bool SenhaEmWindows1252(const TnIniFile& ini, const QString& secao,
                        const std::vector<TnCampo<T>>& campos) {
    for (const auto& c : campos) {
        const QString chave = QString::fromLatin1(c.Nome);
        if (c.Tipo == TnTipoCampo::Senha && ini.TemChave(secao, chave) &&
            !EhUtf8Valido(Descriptografar(ini.Ler(secao, chave).toLatin1()))) {
            return true;
        }
    }
    return false;
}

// A file whose text is plain ASCII reads as UTF-8 even when it came from
// Windows; its passwords still tell, when one of them is not UTF-8.
bool SenhasEmWindows1252(const TnIniFile& ini) {
    if (EhWindows1252(ini)) {
        return true;
    }
    for (const QString& secao : ini.Secoes()) {
        if (secao.compare(SecaoJanela(), Qt::CaseInsensitive) == 0
                ? SenhaEmWindows1252(ini, secao, TnTrabalho::Campos())
                : EhSecaoBase(secao) && SenhaEmWindows1252(ini, secao, CamposBase())) {
            return true;
        }
    }
    return false;
}

template <class T>
void LerCampos(const TnIniFile& ini, const QString& secao, T& r,
               const std::vector<TnCampo<T>>& campos) {
    if (!ini.TemSecao(secao)) {
        return;
    }
    for (const auto& c : campos) {
        const QString chave = QString::fromLatin1(c.Nome);
        if (!ini.TemChave(secao, chave)) {
            continue;
        }
        const QString valor = ini.Ler(secao, chave);
        bool ok = false;
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
            r.*c.Texto = DeArmazenado(valor);
            break;
        case TnTipoCampo::Senha:
            r.*c.Texto = Decifrar(valor, EhWindows1252(ini));
            break;
        case TnTipoCampo::Marca: {
            const qlonglong n = valor.toLongLong(&ok);
            if (ok) {
                r.*c.Marca = n != 0;
            }
            break;
        }
        case TnTipoCampo::Pagina: {
            const int n = valor.toInt(&ok);
            if (ok) {
                r.*c.Pagina = n;
            }
            break;
        }
        }
    }
}

template <class T>
void GravarCampos(TnIniFile& ini, const QString& secao, const T& r,
                  const std::vector<TnCampo<T>>& campos, bool senhasWindows1252) {
    for (const auto& c : campos) {
        const QString chave = QString::fromLatin1(c.Nome);
        switch (c.Tipo) {
        case TnTipoCampo::Texto:
            ini.Gravar(secao, chave, r.*c.Texto);
            break;
        case TnTipoCampo::Senha:
            ini.Gravar(secao, chave, Cifrar(r.*c.Texto, senhasWindows1252));
            break;
        case TnTipoCampo::Marca:
            ini.Gravar(secao, chave, r.*c.Marca ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case TnTipoCampo::Pagina:
            ini.Gravar(secao, chave, QString::number(r.*c.Pagina));
            break;
        }
    }
}

// The word after the one that begins where the switch was found, or an
// empty text when the switch is not there.
bool PalavraAposOpcao(const QString& resto, const QString& opcao, QString& palavra) {
    const qsizetype p = resto.indexOf(opcao, 0, Qt::CaseInsensitive);
    if (p < 0) {
        return false;
    }
    const QString aPartir = resto.mid(p);
    const qsizetype fimOpcao = aPartir.indexOf(QLatin1Char(' '));
    if (fimOpcao < 0) {
        palavra.clear();
        return true;
    }
    const QString depois = aPartir.mid(fimOpcao + 1);
    const qsizetype fimPalavra = depois.indexOf(QLatin1Char(' '));
    palavra = fimPalavra < 0 ? depois : depois.left(fimPalavra);
    return true;
}

// A key mistyped by hand leaves its field at the built-in example's value;
// a job run that way backs up the wrong folders while it looks fine.
QString MotivoIlegivel(const TnIniFile& ini) {
    const QStringList semChave = ini.LinhasSemChave(SecaoJanela());
    if (!semChave.isEmpty()) {
        return QStringLiteral("linha sem \"=\": ") + semChave.first().trimmed();
    }
    for (const auto& c : TnTrabalho::Campos()) {
        if (ini.TemChave(SecaoJanela(), QString::fromLatin1(c.Nome))) {
            return {};
        }
    }
    if (ini.TemChave(SecaoJanela(), kMemoFirebird)) {
        return {};
    }
    return QStringLiteral("nenhum campo do trabalho");
}

} // namespace

QString SecaoJanela() {
    return QStringLiteral("nfrmBackup");
}

void LerEstado(const TnIniFile& ini, const QString& secao, TnTrabalho& trabalho) {
    LerCampos(ini, secao, trabalho, TnTrabalho::Campos());
}

void LerEstado(const TnIniFile& ini, const QString& secao, TnDadosBase& base) {
    LerCampos(ini, secao, base, CamposBase());
}

void GravarEstado(TnIniFile& ini, const QString& secao, const TnTrabalho& trabalho,
                  bool senhasWindows1252) {
    GravarCampos(ini, secao, trabalho, TnTrabalho::Campos(), senhasWindows1252);
}

void GravarEstado(TnIniFile& ini, const QString& secao, const TnDadosBase& base,
                  bool senhasWindows1252) {
    GravarCampos(ini, secao, base, CamposBase(), senhasWindows1252);
}

void ConverterLinhaAntiga(const QString& linha, TnDadosBase& base) {
    const qsizetype branco = linha.indexOf(QLatin1Char(' '));
    QString conexao = branco < 0 ? linha : linha.left(branco);
    const QString resto = branco < 0 ? QString() : linha.mid(branco + 1);

    // A "/" that opens the text, or comes after the port's ":", begins a
    // path of this system rather than ending a server name.
    const qsizetype barra = conexao.indexOf(QLatin1Char('/'));
    const qsizetype primeiroDoisPontos = conexao.indexOf(QLatin1Char(':'));
    if (barra > 0 && (primeiroDoisPontos < 0 || barra < primeiroDoisPontos)) {
        base.EditServidor = conexao.left(barra);
        conexao = conexao.mid(barra + 1);
    } else {
        base.EditServidor.clear();
    }
    // A colon at position 1 or 2 is a drive letter ("C:"), not a port.
    const qsizetype doisPontos = conexao.indexOf(QLatin1Char(':'));
    if (doisPontos >= 2) {
        base.EditPorta = conexao.left(doisPontos);
        conexao = conexao.mid(doisPontos + 1);
    } else {
        base.EditPorta.clear();
    }
    base.EditBase = conexao;

    QString palavra;
    if (PalavraAposOpcao(resto, QStringLiteral("-user"), palavra)) {
        base.EditUser = palavra;
    }
    if (PalavraAposOpcao(resto, QStringLiteral("-pas"), palavra)) {
        base.EditSenha = palavra;
    }
}

TnCargaConfiguracao CarregarConfiguracao(const QString& arquivo, TnTrabalho& trabalho) {
    TnIniFile ini;
    QString erro;
    if (!ini.Carregar(arquivo, &erro)) {
        throw TnErro(erro);
    }
    TnCargaConfiguracao carga;
    LerEstado(ini, SecaoJanela(), trabalho);
    if (!ini.TemSecao(SecaoJanela())) {
        trabalho.Bases.append(TnDadosBase::Padrao());
        return carga;
    }
    carga.TemJanela = true;
    carga.Ilegivel = MotivoIlegivel(ini);
    // Jobs saved before the proof of restore existed did not ask for it; they
    // keep running as they did until the user ticks it.
    if (!ini.TemChave(SecaoJanela(), QStringLiteral("CheckBoxTestarRestauracao"))) {
        trabalho.CheckBoxTestarRestauracao = false;
    }

    QSet<QString> vistas; // a section written twice is one row, as the store reads it
    for (const QString& secao : ini.Secoes()) {
        if (EhSecaoBase(secao) && !vistas.contains(secao.toLower())) {
            vistas.insert(secao.toLower());
            TnDadosBase base = TnDadosBase::Padrao();
            LerEstado(ini, secao, base);
            trabalho.Bases.append(base);
        }
    }
    const QString antigas = ini.Ler(SecaoJanela(), kMemoFirebird);
    for (const QString& linha : LinhasDoTexto(DeArmazenado(antigas))) {
        // A blank line of the old list named no database; a row made from it
        // would only fail at every run.
        if (linha.trimmed().isEmpty()) {
            continue;
        }
        TnDadosBase base = TnDadosBase::Padrao();
        ConverterLinhaAntiga(linha, base);
        trabalho.Bases.append(base);
        carga.Convertido = true;
    }
    qCDebug(LogTrabalho).noquote() << "lido" << arquivo << "com" << trabalho.Bases.size()
                                   << (carga.Convertido ? "bases, da lista antiga" : "bases");
    return carga;
}

void GravarConfiguracao(const QString& arquivo, const TnTrabalho& trabalho) {
    TnIniFile ini;
    QString erro;
    // Foreign sections and keys must survive: a file that cannot be read is
    // not overwritten with only what this program knows.
    if (!ini.Carregar(arquivo, &erro)) {
        throw TnErro(erro);
    }
    // Asked before the first password is replaced.
    const bool senhasWindows1252 = SenhasEmWindows1252(ini);
    GravarEstado(ini, SecaoJanela(), trabalho, senhasWindows1252);
    for (const QString& secao : ini.Secoes()) {
        if (EhSecaoBase(secao)) {
            ini.ApagarSecao(secao);
        }
    }
    for (qsizetype i = 0; i < trabalho.Bases.size(); ++i) {
        GravarEstado(ini, kPrefixoBase + QString::number(i), trabalho.Bases.at(i),
                     senhasWindows1252);
    }
    ini.ApagarChave(SecaoJanela(), kMemoFirebird);
    if (!ini.Salvar(arquivo, &erro)) {
        throw TnErro(erro);
    }
    qCDebug(LogTrabalho).noquote()
        << "gravado" << arquivo << "com" << trabalho.Bases.size() << "bases";
}

} // namespace tn::tornivo
