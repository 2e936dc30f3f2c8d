#include "shared/firebird/VersaoArquivo.h"

#include "shared/firebird/InstalacaoFirebird.h"

#include <QFile>

#include <cstring>

namespace tn {

namespace {

bool Digito(char c) {
    return c >= '0' && c <= '9';
}
bool Maiuscula(char c) {
    return c >= 'A' && c <= 'Z';
}

// The version before a " Firebird " found at p: "XX-Vn.n.n.n" (V release,
// T test, B beta, X experimental builds). Gives the four numbers and the
// major.minor it claims, or false.
bool VersaoAntes(const char* inicio, const char* p, QString& versao) {
    const char* s = p;
    while (s > inicio && (Digito(s[-1]) || s[-1] == '.')) {
        --s;
    }
    if (s - inicio < 4 || s == p || s[-2] != '-' || !Maiuscula(s[-1]) || !Maiuscula(s[-3]) ||
        !Maiuscula(s[-4])) {
        return false;
    }
    const QString texto = QString::fromLatin1(s, p - s);
    const QStringList partes = texto.split(QLatin1Char('.'));
    if (partes.size() != 4) {
        return false;
    }
    for (const QString& n : partes) {
        if (n.isEmpty()) {
            return false;
        }
    }
    versao = texto;
    return true;
}

// "Firebird 3.0" after the version: the major.minor it names.
QString SerieDepois(const char* p, const char* fim) {
    const char* s = p;
    const char* e = s;
    while (e < fim && (Digito(*e) || *e == '.')) {
        ++e;
    }
    return QString::fromLatin1(s, e - s);
}

} // namespace

QString VersaoEmBytes(const char* dados, qsizetype tamanho) {
    static constexpr char kMarca[] = " Firebird ";
    constexpr size_t kLen = sizeof kMarca - 1;
    const char* fim = dados + tamanho;
    const char* p = dados;
    QString primeira;
    // Client libraries also carry the InterBase-compatible string
    // ("LI-V6.3.11... Firebird 3.0"); the one whose numbers agree with the
    // series after "Firebird" is the real version.
    while (p < fim) {
        const void* achado = ::memmem(p, size_t(fim - p), kMarca, kLen);
        if (achado == nullptr) {
            break;
        }
        const char* a = static_cast<const char*>(achado);
        QString versao;
        if (VersaoAntes(dados, a, versao)) {
            const QString serie = SerieDepois(a + kLen, fim);
            if (!serie.isEmpty() &&
                (versao == serie || versao.startsWith(serie + QLatin1Char('.')))) {
                return versao;
            }
            if (primeira.isEmpty()) {
                primeira = versao;
            }
        }
        p = a + kLen;
    }
    return primeira;
}

QString VersaoArquivo(const QString& nome) {
    const QString caminho = nome.contains(QLatin1Char('/')) ? nome : LocalizarBiblioteca(nome);
    if (caminho.isEmpty()) {
        return {};
    }
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) {
        return {};
    }
    // Mapped rather than read: libEngine is several megabytes and only one
    // pass of memmem over it is needed.
    if (uchar* m = f.map(0, f.size())) {
        const QString v = VersaoEmBytes(reinterpret_cast<const char*>(m), f.size());
        f.unmap(m);
        return v;
    }
    const QByteArray tudo = f.readAll();
    return VersaoEmBytes(tudo.constData(), tudo.size());
}

QString VersaoFirebirdMsg(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray inicio = f.read(8);
    if (inicio.size() < 5) {
        return {};
    }
    switch (static_cast<unsigned char>(inicio[4])) {
    case 0xAC:
        return QStringLiteral("1.5");
    case 0xD0:
        return QStringLiteral("2.0");
    case 0x9C:
        return QStringLiteral("2.1.0");
    case 0xD4:
        return QStringLiteral("2.1.2");
    case 0xC8:
        return QStringLiteral("2.1.3");
    case 0xF4:
        return QStringLiteral("2.5.0");
    case 0x3C:
        return QStringLiteral("2.5.1");
    case 0x04:
        return QStringLiteral("2.5.2");
    case 0xB0:
        return QStringLiteral("2.5.5");
    default:
        return {};
    }
}

} // namespace tn
