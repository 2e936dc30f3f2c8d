/*
 * Finds the Firebird root, the bin folder and the client library. Each getter answers with the
 * override set by its Definir function, or else searches the disk again, as results are not
 * cached. The bin and library searches both ask DiretorioFirebird, so an override of the root
 * moves them too. One mutex guards the overrides, and it is released before a getter calls
 * another.
 */
#include "shared/firebird/InstalacaoFirebird.h"

#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>

#include <mutex>
#include <optional>

namespace tn {

namespace {

std::mutex gTrava;
QString gRaiz;
QString gBin;
QString gCliente;
// No value means the system's folders are searched; a list takes their place.
std::optional<QStringList> gBibliotecas;

// An empty path stays empty, because adding the slash would turn "not found" into the root of the
// file system.
QString ComBarra(const QString& p) {
    if (p.isEmpty() || p.endsWith(QLatin1Char('/'))) {
        return p;
    }
    return p + QLatin1Char('/');
}

// The multiarch triplet of this build, as Debian names its library folders.
QString Tripla() {
#if defined(__x86_64__)
    return QStringLiteral("x86_64-linux-gnu");
#elif defined(__aarch64__)
    return QStringLiteral("aarch64-linux-gnu");
#elif defined(__i386__)
    return QStringLiteral("i386-linux-gnu");
#elif defined(__arm__)
    return QStringLiteral("arm-linux-gnueabihf");
#else
    return QString();
#endif
}

QStringList BibliotecasDoSistema() {
    QStringList pastas;
    const QString t = Tripla();
    if (!t.isEmpty()) {
        // The multiarch folders come before the general ones, so a library there is found first.
        pastas << QStringLiteral("/usr/lib/") + t << QStringLiteral("/lib/") + t;
    }
    pastas << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib")
           << QStringLiteral("/lib");
    return pastas;
}

} // namespace

QString NomeClienteFirebird() {
    return QStringLiteral("libfbclient.so.2");
}

TnLocaisFirebird TnLocaisFirebird::DoSistema() {
    TnLocaisFirebird l;
    l.variavel = qEnvironmentVariable("FIREBIRD");
    const QString t = Tripla();
    // Without a known triplet this stays empty, and LocalizarDiretorioFirebird then skips the
    // version folders.
    l.pastaVersoes =
        t.isEmpty() ? QString() : QStringLiteral("/usr/lib/") + t + QStringLiteral("/firebird/");
    return l;
}

QString LocalizarDiretorioFirebird(const TnLocaisFirebird& locais) {
    // The variable is taken as given, without looking whether the folder exists, and it hides the
    // other places.
    if (!locais.variavel.isEmpty()) {
        return ComBarra(locais.variavel);
    }
    if (!locais.pastaOpt.isEmpty() && QFileInfo(locais.pastaOpt).isDir()) {
        return ComBarra(locais.pastaOpt);
    }
    if (locais.pastaVersoes.isEmpty()) {
        return {};
    }
    const QDir versoes(locais.pastaVersoes);
    QString melhor;
    QVersionNumber maior;
    for (const QString& nome : versoes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        qsizetype resto = 0;
        const QVersionNumber v = QVersionNumber::fromString(nome, &resto);
        // The whole folder name must be a version: 3.0 is read to its end, while 3.0-old stops at
        // index 3 and is skipped.
        if (v.isNull() || resto != nome.size() ||
            !QFileInfo::exists(versoes.filePath(nome) + QStringLiteral("/firebird.conf"))) {
            continue;
        }
        // Versions are compared as numbers, so 10.0 beats 9.0, which an order by text would
        // reverse.
        if (melhor.isEmpty() || v > maior) {
            maior = v;
            melhor = versoes.filePath(nome);
        }
    }
    return ComBarra(melhor);
}

QString DiretorioFirebird() {
    {
        // The inner block drops the lock before the search. The mutex is not recursive, so a
        // caller that already holds gTrava must not come here or it would block itself.
        std::lock_guard<std::mutex> l(gTrava);
        if (!gRaiz.isEmpty()) {
            return gRaiz;
        }
    }
    return LocalizarDiretorioFirebird(TnLocaisFirebird::DoSistema());
}

QString DiretorioBinFirebird() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gBin.isEmpty()) {
            return gBin;
        }
    }
    const QString raiz = DiretorioFirebird();
    if (!raiz.isEmpty() && QFileInfo(raiz + QStringLiteral("bin")).isDir()) {
        return raiz + QStringLiteral("bin/");
    }
    // LocalizarNoPath is asked only when the root is unknown or has no bin folder.
    const QString gbak = LocalizarNoPath(QStringLiteral("gbak"));
    return gbak.isEmpty() ? QString() : ComBarra(QFileInfo(gbak).absolutePath());
}

QString LocalizarBiblioteca(const QString& nome) {
    if (nome.isEmpty()) {
        return {};
    }
    // A name with a slash is a path already: it is checked as it stands and never searched for.
    if (nome.contains(QLatin1Char('/'))) {
        return QFileInfo::exists(nome) ? nome : QString();
    }
    QStringList pastas;
    pastas << PastaPrograma();
    for (const QString& p :
         qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        pastas << p;
    }
    // Asked before gTrava is taken below, because DiretorioFirebird locks it too.
    const QString raiz = DiretorioFirebird();
    if (!raiz.isEmpty()) {
        pastas << raiz + QStringLiteral("lib");
    }
    {
        std::lock_guard<std::mutex> l(gTrava);
        pastas << (gBibliotecas ? *gBibliotecas : BibliotecasDoSistema());
    }
    // The first folder that holds the name wins, so the order of the list is the order of
    // preference.
    for (const QString& p : pastas) {
        const QString c = ComBarra(p) + nome;
        if (QFileInfo(c).isFile()) {
            return c;
        }
    }
    return {};
}

QString ClienteFirebird() {
    {
        std::lock_guard<std::mutex> l(gTrava);
        if (!gCliente.isEmpty()) {
            return gCliente;
        }
    }
    return LocalizarBiblioteca(NomeClienteFirebird());
}

void DefinirDiretorioFirebird(const QString& raiz) {
    std::lock_guard<std::mutex> l(gTrava);
    gRaiz = ComBarra(raiz);
}

void DefinirDiretorioBinFirebird(const QString& bin) {
    std::lock_guard<std::mutex> l(gTrava);
    gBin = ComBarra(bin);
}

void DefinirClienteFirebird(const QString& caminho) {
    std::lock_guard<std::mutex> l(gTrava);
    // Kept exactly as given, with no slash added, since this names a file and not a folder.
    gCliente = caminho;
}

void DefinirPastasBibliotecas(const QStringList& pastas) {
    std::lock_guard<std::mutex> l(gTrava);
    // An empty list means "use the system's folders again", not "search nowhere".
    if (pastas.isEmpty()) {
        gBibliotecas.reset();
    } else {
        gBibliotecas = pastas;
    }
}

} // namespace tn
