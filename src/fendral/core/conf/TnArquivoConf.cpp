/*
 * Splits firebird.conf into lines that each keep their own line end, so that one line can be
 * replaced and the rest written back as it was. DeBytes() chooses the decoding and stores the
 * byte-order mark, the byte order and an odd last byte, which Bytes() needs to reverse it. Key
 * lookups go through IndiceDaChave(), and the index that LerValorConf() returns is the one
 * GravarValorConf() expects, valid for the same object.
 */
#include "fendral/core/conf/TnArquivoConf.h"

#include "fendral/core/conf/CalculoConf.h"
#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"

#include <QFile>

#include <cerrno>

namespace tn::fendral {

namespace {

// Blanks and control characters, as the file's own reader skips them.
QString Aparar(const QString& s) {
    qsizetype i = 0;
    qsizetype f = s.size();
    while (i < f && s[i].unicode() <= ' ') {
        ++i;
    }
    while (f > i && s[f - 1].unicode() <= ' ') {
        --f;
    }
    return s.mid(i, f - i);
}

// ASCII only: the keys are ASCII, and other bytes must not turn into them.
QString MaiusculasAscii(QString s) {
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return s;
}

// The first "#" ends the value wherever it stands, so "64M # cache" gives "64M" and a value that
// is all comment gives an empty text.
QString SemComentario(const QString& valor) {
    const qsizetype p = valor.indexOf(QLatin1Char('#'));
    return Aparar(p >= 0 ? valor.left(p) : valor);
}

} // namespace

std::optional<qint64> NumeroConf(const QString& texto) {
    QString t = SemComentario(texto);
    qint64 fator = 1;
    if (!t.isEmpty()) {
        // The suffix, in either case of letters, scales the digits before it: "64M" becomes 64 ×
        // 1048576 = 67108864.
        switch (t.back().toUpper().unicode()) {
        case 'K':
            fator = 1024;
            break;
        case 'M':
            fator = 1024 * 1024;
            break;
        case 'G':
            fator = 1024 * 1024 * 1024;
            break;
        default:
            break;
        }
        if (fator != 1) {
            t.chop(1);
        }
    }
    // A lone "K" is now an empty text and is refused, while the blank left over from "64 K" is
    // trimmed. The product is checked too, so a number too large for 64 bits gives nothing instead
    // of wrapping.
    const auto n = InteiroDeTexto(t);
    qint64 r = 0;
    if (!n || __builtin_mul_overflow(*n, fator, &r)) {
        return std::nullopt;
    }
    return r;
}

TnArquivoConf TnArquivoConf::Ler(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        const int codigo = errno != 0 ? errno : ENOENT;
        throw TnErro(TextoErroWindows(codigo) + QStringLiteral("\r\nArquivo: ") + caminho);
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        throw TnErro(TextoUltimoErroWindows() + QStringLiteral("\r\nArquivo: ") + caminho);
    }
    return DeBytes(bytes);
}

TnArquivoConf TnArquivoConf::DeBytes(const QByteArray& bytes) {
    TnArquivoConf a;
    QString texto;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        a.FUtf16 = true;
        a.FBigEndian = bytes.startsWith("\xFE\xFF");
        a.FBom = bytes.left(2);
        const QByteArray corpo = bytes.mid(2);
        // Five bytes after the mark make two characters, and the fifth is set aside so that
        // Bytes() can put it back at the end.
        a.FResto = corpo.size() % 2 ? corpo.right(1) : QByteArray();
        texto.resize(corpo.size() / 2);
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const uchar b0 = uchar(corpo[2 * i]);
            const uchar b1 = uchar(corpo[2 * i + 1]);
            texto[i] =
                a.FBigEndian ? QChar(char16_t((b0 << 8) | b1)) : QChar(char16_t((b1 << 8) | b0));
        }
    } else {
        // One character per byte: the keys are ASCII, and writing back gives
        // every other byte exactly as it was, be the file UTF-8 or ANSI.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            a.FBom = bytes.left(3);
        }
        texto = QString::fromLatin1(bytes.mid(a.FBom.size()));
    }
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Linha_ l{texto.mid(inicio, i - inicio), QString(c)};
            // CR followed by LF is one line end; without skipping the LF, it would count as an
            // extra empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n')) {
                l.fim = QStringLiteral("\r\n");
                ++i;
            }
            a.FLinhas.append(l);
            inicio = i + 1;
        }
    }
    // Text that ends in a line end adds no empty last line here. Only leftover characters do, and
    // their empty fim tells GravarValorConf() that the line is still open.
    if (inicio < n) {
        a.FLinhas.append(Linha_{texto.mid(inicio), QString()});
    }
    return a;
}

// The first match wins: of a key written twice, only the earlier line is read or replaced. Both
// sides are upper-cased, so the case of the key does not matter.
qsizetype TnArquivoConf::IndiceDaChave(const QString& chave) const {
    const QString k = MaiusculasAscii(chave);
    for (qsizetype i = 0; i < FLinhas.size(); ++i) {
        QString l = MaiusculasAscii(Aparar(FLinhas[i].texto));
        if (i == 0 && FBom.isEmpty() && l.startsWith(QChar(0xFEFF))) {
            l.remove(0, 1);
        }
        // "LockMemSizeX" is another key: the name must end where the key does.
        if (l.startsWith(k) && (l.size() == k.size() || l[k.size()].unicode() <= ' ' ||
                                l[k.size()] == QLatin1Char('='))) {
            return i;
        }
    }
    return -1;
}

TnValorConf TnArquivoConf::LerValorConf(const QString& chave, const QString& padrao) const {
    TnValorConf r;
    const qsizetype i = IndiceDaChave(chave);
    const qsizetype igual = i >= 0 ? FLinhas[i].texto.indexOf(QLatin1Char('=')) : -1;
    // A key line without "=" is treated like an absent key: the default comes back with index -1,
    // and a later write appends a new line. An empty default gives the value -1.
    if (igual < 0) {
        r.valor = InteiroDeTexto(padrao).value_or(-1);
        r.indice = -1;
        r.texto = chave + QStringLiteral(" = ") + padrao;
        return r;
    }
    r.valor = NumeroConf(FLinhas[i].texto.mid(igual + 1)).value_or(-1);
    r.indice = i;
    // The text is rebuilt from the parsed number, so a line "TempCacheLimit = 64M" is shown as
    // "TempCacheLimit = 67108864", and an unreadable value as -1.
    r.texto = chave + QStringLiteral(" = %1").arg(r.valor);
    return r;
}

std::optional<QString> TnArquivoConf::TextoValor(const QString& chave) const {
    const qsizetype i = IndiceDaChave(chave);
    const qsizetype igual = i >= 0 ? FLinhas[i].texto.indexOf(QLatin1Char('=')) : -1;
    if (igual < 0) {
        return std::nullopt;
    }
    return SemComentario(FLinhas[i].texto.mid(igual + 1));
}

QString TnArquivoConf::FimPredominante() const {
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;
    for (const Linha_& l : FLinhas) {
        if (l.fim == QLatin1String("\r\n")) {
            ++crlf;
        } else if (l.fim == QLatin1String("\n")) {
            ++lf;
        } else if (l.fim == QLatin1String("\r")) {
            ++cr;
        }
    }
    if (crlf == 0 && lf == 0 && cr == 0) {
        // Nothing to follow: the line end of the system the server runs on.
#ifdef Q_OS_WIN
        return QStringLiteral("\r\n");
#else
        return QStringLiteral("\n");
#endif
    }
    // Ties go to CRLF first and then to LF: two CRLF lines and two LF lines give CRLF.
    if (crlf >= lf && crlf >= cr) {
        return QStringLiteral("\r\n");
    }
    return lf >= cr ? QStringLiteral("\n") : QStringLiteral("\r");
}

void TnArquivoConf::GravarValorConf(const QString& chave, qint64 indice, qint64 valor) {
    const QString linha = chave + QStringLiteral(" = %1").arg(valor);
    if (indice >= 0 && indice < FLinhas.size()) {
        // The whole text is replaced, including a comment after the value and the file's own
        // spelling of the key. The line end is a separate field and stays.
        FLinhas[indice].texto = linha;
        return;
    }
    const QString fim = FimPredominante();
    // An open last line would run together with the new one, as in "A = 1LockMemSize = 1048576",
    // so it is closed first.
    if (!FLinhas.isEmpty() && FLinhas.back().fim.isEmpty()) {
        FLinhas.back().fim = fim;
    }
    FLinhas.append(Linha_{linha, fim});
}

QByteArray TnArquivoConf::Bytes() const {
    QString texto;
    for (const Linha_& l : FLinhas) {
        texto += l.texto;
        texto += l.fim;
    }
    QByteArray r = FBom;
    // Latin-1 maps each character back to the byte it came from. Lines put in by GravarValorConf()
    // must therefore hold only Latin-1 characters, which ASCII keys and digits do.
    if (!FUtf16) {
        return r + texto.toLatin1();
    }
    r.reserve(r.size() + texto.size() * 2);
    for (const QChar c : texto) {
        const char alto = char(c.unicode() >> 8);
        const char baixo = char(c.unicode() & 0xFF);
        // "A" (0x0041) goes out as 00 41 in big-endian order and as 41 00 in little-endian order.
        r.append(FBigEndian ? alto : baixo);
        r.append(FBigEndian ? baixo : alto);
    }
    return r + FResto;
}

} // namespace tn::fendral
