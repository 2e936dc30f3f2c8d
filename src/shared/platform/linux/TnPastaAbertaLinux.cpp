// The folder is held by a descriptor opened with O_DIRECTORY; entries are
// examined with fstatat(AT_SYMLINK_NOFOLLOW) and removed with
// unlinkat relative to it.
#include "shared/arquivo/TnPastaAberta.h"
#include "shared/programa/ErroSistema.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tn {

namespace {

// Modification time in milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
QDateTime Data(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

// Keeps a name to an entry directly in the folder: a "/" would let unlinkat reach elsewhere, and a
// zero character would cut the C string short, naming another file.
bool NomeSimples(const QString& nome) {
    return !nome.isEmpty() && nome != QLatin1String(".") && nome != QLatin1String("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QChar(0));
}

} // namespace

// Trailing slashes go, so "/a//" becomes "/a", but "/" alone stays, since an empty path would not
// open.
TnPastaAberta::TnPastaAberta(QString caminho) : FCaminho(std::move(caminho)) {
    while (FCaminho.size() > 1 && FCaminho.endsWith(QLatin1Char('/'))) {
        FCaminho.chop(1);
    }
}

TnPastaAberta::~TnPastaAberta() {
    if (FDescritor >= 0) {
        ::close(FDescritor);
    }
}

// Opens once and keeps the descriptor until destruction, so Listar and Remover work on the same
// folder even if its name later points elsewhere.
bool TnPastaAberta::Abrir(QString& erro) {
    if (FDescritor >= 0) {
        return true;
    }
    // The folder the user named is followed as the packers follow it (a
    // destination linked to another disk is common); what is inside it is
    // never followed.
    FDescritor =
        ::open(QFile::encodeName(FCaminho).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDescritor < 0) {
        // Saved at once, because building the message may change errno.
        const int codigo = errno;
        erro = codigo == ENOTDIR
                   ? QStringLiteral("A pasta %1 não é uma pasta.")
                         .arg(QDir::toNativeSeparators(FCaminho))
                   : QStringLiteral("Não foi possível abrir a pasta %1: %2")
                         .arg(QDir::toNativeSeparators(FCaminho), TextoErroWindows(codigo));
        return false;
    }
    return true;
}

// The result must be checked: when reading fails halfway, arquivos still holds the entries found
// until then.
bool TnPastaAberta::Listar(QList<TnArquivo>& arquivos, QString& erro) {
    arquivos.clear();
    if (!Abrir(erro)) {
        return false;
    }
    // closedir also closes the descriptor given to fdopendir, so it gets a copy and FDescritor
    // stays open. The copy shares the reading position, hence the rewinddir, without which a
    // second call would find nothing.
    const int copia = ::fcntl(FDescritor, F_DUPFD_CLOEXEC, 0);
    DIR* d = copia < 0 ? nullptr : ::fdopendir(copia);
    if (d == nullptr) {
        const int codigo = errno;
        if (copia >= 0) {
            ::close(copia);
        }
        erro = QStringLiteral("Não foi possível ler a pasta %1: %2")
                   .arg(QDir::toNativeSeparators(FCaminho), TextoErroWindows(codigo));
        return false;
    }
    ::rewinddir(d);
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // zeroed before each call.
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        struct stat st {};
        // Leaves out folders, "." and "..", symbolic links, and entries that vanished since
        // readdir.
        if (::fstatat(FDescritor, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            errno = 0;
            continue;
        }
        // Files of other users are listed too, with the ownership flag false; Remover refuses
        // those.
        arquivos.append({QFile::decodeName(e->d_name), static_cast<qint64>(st.st_size), Data(st),
                         st.st_uid == ::geteuid(), QString::number(st.st_uid)});
        errno = 0;
    }
    const int codigo = errno;
    ::closedir(d);
    if (codigo != 0) {
        erro = QStringLiteral("Não foi possível ler a pasta %1: %2")
                   .arg(QDir::toNativeSeparators(FCaminho), TextoErroWindows(codigo));
        return false;
    }
    return true;
}

// Checks the name before touching the disk, then type and owner, and only then unlinks.
bool TnPastaAberta::Remover(const QString& nome, QString& erro) {
    const QString mostrado = QDir::toNativeSeparators(FCaminho + QLatin1Char('/') + nome);
    if (!NomeSimples(nome)) {
        erro = QStringLiteral("Nome de arquivo inválido na pasta %1: %2")
                   .arg(QDir::toNativeSeparators(FCaminho), nome);
        return false;
    }
    if (!Abrir(erro)) {
        return false;
    }
    const QByteArray local = QFile::encodeName(nome);
    struct stat st {};
    if (::fstatat(FDescritor, local.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        erro = QStringLiteral("Não foi possível remover %1: %2")
                   .arg(mostrado, TextoErroWindows(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        erro = QStringLiteral("Não removido: %1 não é um arquivo comum.").arg(mostrado);
        return false;
    }
    // Write permission on a folder can be enough to delete other people's files in it, so
    // ownership is tested here; this holds for root as well.
    if (st.st_uid != ::geteuid()) {
        erro = QStringLiteral("Não removido: %1 pertence a outro usuário.").arg(mostrado);
        return false;
    }
    if (::unlinkat(FDescritor, local.constData(), 0) != 0) {
        erro = QStringLiteral("Não foi possível remover %1: %2")
                   .arg(mostrado, TextoErroWindows(errno));
        return false;
    }
    return true;
}

} // namespace tn
