// Both packers run by root over folders other local users may write (the
// shared backup folder, their own home folders), with another user (uid
// 65534) doing what such a user can: planting links, swapping every new file
// in the destination. What root packs, runs and reads stays its own.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "tornivo/core/pacote/Pacotes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

using namespace tn;
using namespace tn::tornivo;
using tnt::Grupo;

namespace {

// Gives the bytes the system calls expect. The result is a temporary, so a constData() pointer
// taken from it is good only within the same full expression.
QByteArray Nativo(const QString& caminho) {
    return QFile::encodeName(caminho);
}

// Content that must never turn up in an archive. The tests search extracted files and raw archives
// for it.
const QByteArray kSegredo = "segredo de root";

// T supplies the packer through Criar and the archive extension through kExtensao. Each test gets
// a new fixture, and so its own folder, error report and packer.
template <typename T> class PackersAmongOtherUsers : public ::testing::Test {
protected:
    // Root is needed to give files to another uid and to act as that user. The modes set the
    // stage: the base folder can be entered by everyone, the destination can be written by
    // everyone, and the secret can be read by root alone. The destination's mode is set after
    // mkpath because the umask would otherwise narrow it.
    void SetUp() override {
        TN_REQUIRE(::geteuid() == 0, "only root can try what another user does to root's run");
        TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7-Zip (7zz) is not installed");
        raiz = pasta.Caminho();
        ::chmod(Nativo(raiz).constData(), 0755);
        destino = raiz + QStringLiteral("/Backup/");
        ASSERT_TRUE(QDir().mkpath(destino));
        ::chmod(Nativo(destino).constData(), 0777);
        ctx.contexto.FDirDestino = destino;
        segredo = pasta.Escrever(QStringLiteral("root/secret"), kSegredo);
        ::chmod(Nativo(segredo).constData(), 0600);
        pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
        pasta.Escrever(QStringLiteral("dados/sub/b.txt"), "b");
        sete = LocalizarNoPath(QStringLiteral("7zz"));
        // Archives store names without the leading slash, so /tmp/x/dados/a.txt is listed as
        // tmp/x/dados/a.txt.
        rel = raiz.mid(1);
    }

    QString Nome(const QString& base) const { return base + QLatin1String(T::kExtensao); }
    void Compactar(const TnPlanoBackup& plano) {
        TnPlanoBackup copia = plano;
        compactador->Compactar(copia, ctx.contexto);
    }
    // Compared as a list, so the order counts as well as the names.
    QStringList Dados() const {
        return {rel + QStringLiteral("/dados/a.txt"), rel + QStringLiteral("/dados/sub/b.txt")};
    }

    tnt::PastaTemporaria pasta;
    QString raiz;
    QString rel;
    QString destino;
    QString segredo;
    QString sete;
    // Errors of successive Compactar calls gather in this one context, so a check after several
    // runs covers them all.
    tnt::ContextoTeste ctx;
    std::unique_ptr<TnCompactador> compactador = T::Criar({});
};

struct PacoteZip : tnt::PacoteZipBase {};
struct Pacote7Zip : tnt::Pacote7ZipBase {};
using Pacotes = ::testing::Types<PacoteZip, Pacote7Zip>;
TYPED_TEST_SUITE(PackersAmongOtherUsers, Pacotes, tnt::NomesPacotes);

TYPED_TEST(PackersAmongOtherUsers, LinksInSourcesAreStoredAsLinksAndANamedLinkIsFollowed) {
    // A user's home folder, which the user fills as they like.
    const QString home = this->raiz + QStringLiteral("/home/u");
    ASSERT_TRUE(QDir().mkpath(home));
    ::chmod(Nativo(this->raiz + QStringLiteral("/home")).constData(), 0755);
    ::chown(Nativo(home).constData(), tnt::kUidNinguem, tnt::kUidNinguem);
    // The other user creates these entries, so they belong to that uid. Making a symbolic link
    // needs no access to its target, which is why the links can point at a file and a folder of
    // root's.
    ASSERT_EQ(tnt::ComoNinguem([&] {
                  QFile nota(home + QStringLiteral("/lista.txt"));
                  return nota.open(QIODevice::WriteOnly) && nota.write("compras") > 0 &&
                         ::symlink(Nativo(this->segredo).constData(),
                                   Nativo(home + QStringLiteral("/notes.txt")).constData()) == 0 &&
                         ::symlink(Nativo(this->raiz + QStringLiteral("/root")).constData(),
                                   Nativo(home + QStringLiteral("/raiz")).constData()) == 0;
              }),
              1);
    // The administrator's own line naming a link: followed as written.
    const QString atalho = this->raiz + QStringLiteral("/atalho.txt");
    // This link is made by root and named directly in the plan, unlike the two that are merely met
    // while walking the home folder.
    ASSERT_EQ(::symlink(Nativo(this->raiz + QStringLiteral("/dados/a.txt")).constData(),
                        Nativo(atalho).constData()),
              0);
    const QString arquivo = this->destino + this->Nome(QStringLiteral("g"));
    this->Compactar({Grupo({home + QStringLiteral("/"), atalho}, this->Nome(QStringLiteral("g")))});
    EXPECT_EQ(this->ctx.erros.Texto(), QString());

    const QString saida = this->pasta.Arquivo(QStringLiteral("extraido"));
    // 7zz reads both formats, so the same extraction serves the zip and the 7z archive.
    const tnt::SaidaLeitor x = tnt::Extrair7z(arquivo, saida);
    ASSERT_EQ(x.codigo, 0) << x.texto.toStdString();
    // Nothing extracted holds the secret; the planted links came back as links.
    QDirIterator it(saida, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Links must be skipped here: the extracted notes.txt still points at the real secret, and
        // reading it as root would find the text although the archive does not hold it. The
        // iterator does not enter linked folders either.
        if (!QFileInfo(f).isSymLink()) {
            EXPECT_FALSE(tnt::LerArquivo(f).contains(kSegredo)) << f.toStdString();
        }
    }
    const QString homeExtraido = saida + QLatin1Char('/') + home.mid(1);
    EXPECT_TRUE(QFileInfo(homeExtraido + QStringLiteral("/notes.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(homeExtraido + QStringLiteral("/raiz")).isSymLink());
    EXPECT_EQ(tnt::LerArquivo(homeExtraido + QStringLiteral("/lista.txt")), QByteArray("compras"));
    // The zip packer stores the file under the link's own name, atalho.txt, and the 7-Zip packer
    // under the real path, dados/a.txt. In both cases a regular file with the target's content
    // must come out.
    const QString atalhoExtraido =
        saida + QLatin1Char('/') +
        (TypeParam::kLinkNomeadoComoEscrito ? atalho : this->raiz + QStringLiteral("/dados/a.txt"))
            .mid(1);
    EXPECT_FALSE(QFileInfo(atalhoExtraido).isSymLink());
    EXPECT_EQ(tnt::LerArquivo(atalhoExtraido), QByteArray("a"));
}

TYPED_TEST(PackersAmongOtherUsers, ArchivesArePrivateAndGroupReadableInASetgidDestination) {
    for (const bool setgid : {false, true}) {
        const QString pasta =
            this->raiz + (setgid ? QStringLiteral("/grupo/") : QStringLiteral("/so/"));
        ASSERT_TRUE(QDir().mkpath(pasta));
        if (setgid) {
            // With the setgid bit on the folder, new files take the folder's group instead of that
            // of the process. The number of the other uid is used here as a group id.
            ASSERT_EQ(::chown(Nativo(pasta).constData(), 0, tnt::kUidNinguem), 0);
            ASSERT_EQ(::chmod(Nativo(pasta).constData(), 02770), 0);
        }
        this->ctx.contexto.FDirDestino = pasta;
        // With an empty umask the modes found are those the packer asked for, not ones narrowed by
        // the environment. The old mask is put back straight after packing.
        const mode_t antes = ::umask(0);
        this->Compactar(
            {Grupo({this->raiz + QStringLiteral("/dados/")}, this->Nome(QStringLiteral("g")))});
        ::umask(antes);
        EXPECT_EQ(this->ctx.erros.Texto(), QString());
        for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden)) {
            const struct stat st = tnt::Lstat(pasta + nome);
            // Expected are 0600 in the plain folder and 0640 in the setgid one. The loop looks at
            // every file left there, hidden ones included, not just the archive.
            EXPECT_EQ(st.st_mode & 07777, setgid ? 0640u : 0600u) << nome.toStdString();
            EXPECT_EQ(st.st_gid, setgid ? tnt::kUidNinguem : 0u) << nome.toStdString();
        }
        // Without this, a run that produced nothing would pass, because the loop above would have
        // no files to check.
        EXPECT_TRUE(QFileInfo::exists(pasta + this->Nome(QStringLiteral("g"))));
    }
}

// Another user who may write the destination, for two seconds: every entry
// that appears there is renamed away and replaced by one of theirs (a
// script that would leave a mark if run, a list naming the secret, a folder
// of links to the mark).
void Trocar(const QByteArray& pasta, const QByteArray& marca, const QByteArray& segredoRel,
            const QStringList& nomes) {
    // Names already handled. A name is entered at first sight, before it is known whether the swap
    // works, so each gets a single attempt.
    std::set<std::string> vistos;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // One content for two uses: run as a script it creates the mark, and read as a list its last
    // line names the secret by its path without the leading slash.
    const QByteArray conteudo = "#!/bin/sh\ntouch '" + marca + "'\n" + segredoRel + "\r\n";
    while (std::chrono::steady_clock::now() < fim) {
        DIR* dir = ::opendir(pasta.constData());
        if (dir == nullptr) {
            return;
        }
        while (const dirent* e = ::readdir(dir)) {
            const std::string nome = e->d_name;
            if (nome == "." || nome == ".." || !vistos.insert(nome).second) {
                continue;
            }
            const std::string caminho = pasta.toStdString() + "/" + nome;
            struct stat st {};
            // Entries of the user's own are passed over, so the replacements are not swapped
            // again.
            if (::lstat(caminho.c_str(), &st) != 0 || st.st_uid == ::getuid()) {
                continue;
            }
            // Entered before the rename so that a later pass does not take the moved original for
            // a new entry.
            vistos.insert(nome + ".trocado");
            // Renaming needs write permission on the folder, not on the entry, so in a 0777 folder
            // without the sticky bit it works on root's files too.
            if (::rename(caminho.c_str(), (caminho + ".trocado").c_str()) != 0) {
                continue;
            }
            // A folder is replaced by one that already holds a link for each archive name, such as
            // 1.zip. Writing through one of them would create the mark.
            if (S_ISDIR(st.st_mode)) {
                ::mkdir(caminho.c_str(), 0777);
                for (const QString& n : nomes) {
                    ::symlink(marca.constData(), (caminho + "/" + n.toStdString()).c_str());
                }
            } else {
                // O_EXCL makes this fail if the name has been taken again since the rename. The
                // fchmod below then sets the full mode whatever the umask is.
                const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0777);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n =
                        ::write(fd, conteudo.constData(), static_cast<size_t>(conteudo.size()));
                    ::fchmod(fd, 0777);
                    ::close(fd);
                }
            }
        }
        ::closedir(dir);
    }
}

TYPED_TEST(PackersAmongOtherUsers, AnotherUserSwappingEveryNewFileInTheDestinationChangesNothing) {
    const QString marca = this->raiz + QStringLiteral("/marca");
    QStringList nomes;
    // One name for each possible round; their number is also the upper bound of the packing loop.
    for (int k = 1; k <= 400; ++k) {
        nomes << this->Nome(QString::number(k));
    }
    // The trailing slash is cut because Trocar adds its own between folder and name.
    const pid_t trocador = tnt::IniciarComoNinguem([&] {
        Trocar(Nativo(this->destino).chopped(1), Nativo(marca), Nativo(this->segredo.mid(1)),
               nomes);
    });
    ASSERT_GT(trocador, 0);
    // Root packs archive after archive for as long as the other user works.
    int feitos = 0;
    int estado = 0;
    // At least three archives are made, and then more until waitpid stops returning 0, the sign
    // that the child is still running. The size test comes first and keeps nomes.at within range.
    while (feitos < nomes.size() && (feitos < 3 || ::waitpid(trocador, &estado, WNOHANG) == 0)) {
        this->Compactar({Grupo({this->raiz + QStringLiteral("/dados/")}, nomes.at(feitos))});
        ++feitos;
    }
    tnt::PararFilho(trocador);

    // The mark appears if the planted script was run or if something was written through a planted
    // link.
    EXPECT_FALSE(QFileInfo::exists(marca)) << "root ran or wrote through what the other user put";
    EXPECT_EQ(tnt::LerArquivo(this->segredo), kSegredo);
    // What the run reports is only that the other user got in its way.
    for (const QString& linha :
         this->ctx.erros.Texto().split(TnRelatorioErros::Separador(), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(linha.contains(QStringLiteral("trocado por outro")) ||
                    linha.startsWith(QStringLiteral("Arquivo não foi criado: ")))
            << linha.toStdString();
    }
    // Every archive root made, wherever the other user moved it, holds what
    // root packed and nothing else.
    int conferidos = 0;
    for (const QString& nome : QDir(this->destino).entryList(QDir::Files | QDir::Hidden)) {
        const QString caminho = this->destino + nome;
        const struct stat st = tnt::Lstat(caminho);
        // The other user's replacements are left out. Lstat looks at the entry itself, so a link
        // counts by its own owner and not by that of its target.
        if (st.st_uid != 0) {
            continue;
        }
        EXPECT_FALSE(tnt::LerArquivo(caminho).contains(kSegredo)) << nome.toStdString();
        // The extension is looked for anywhere in the name, because an archive that was moved away
        // is now called, for example, 1.zip.trocado.
        if (nome.contains(QLatin1String(TypeParam::kExtensao))) {
            EXPECT_EQ(tnt::ArquivosGuardados(this->sete, caminho), this->Dados())
                << nome.toStdString();
            ++conferidos;
        }
    }
    // Ensures that at least one archive was really opened and compared, so the loop cannot pass by
    // finding none.
    EXPECT_GT(conferidos, 0);
}

} // namespace
