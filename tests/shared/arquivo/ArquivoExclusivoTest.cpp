/*
 * Checks the creation of files and folders in places where other users can write too. A file is
 * first written under a temporary name holding the process id and a random part, then moved to its
 * final name. That name later tells leftovers of dead runs from files still in use, which the
 * removal tests build on. Several tests act as uid 65534 through ComoNinguem to plant links and
 * folders, then check that neither the content behind them nor the other user's entries are
 * touched. Folders follow similar rules, and TnPastaAoLado keeps working when its folder is
 * renamed.
 */
#include "shared/arquivo/ArquivoExclusivo.h"

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/arquivo/TnPastaAoLado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tn;

namespace {

// Hidden and System entries are included so that leftovers and broken links appear in the
// comparison as well.
QStringList Conteudo(const QString& pasta) {
    return QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder inside the test's own in which every user may write, as a shared
// backup folder often is; the test's folder itself must let them pass.
QString PastaCompartilhada(const tnt::PastaTemporaria& base) {
    // The modes are set with chmod after creation, because mkpath is subject to the umask. With
    // 0777 and no sticky bit, any user may also rename or delete what others put there.
    const QString pasta = base.Arquivo(QStringLiteral("compartilhada"));
    EXPECT_TRUE(QDir().mkpath(pasta));
    ::chmod(QFile::encodeName(base.Caminho()).constData(), 0755);
    ::chmod(QFile::encodeName(pasta).constData(), 0777);
    return pasta;
}

bool Escrever(int fd, const QByteArray& dados) {
    // A short write counts as failure; the texts used here are a few bytes long.
    return ::write(fd, dados.constData(), static_cast<size_t>(dados.size())) == dados.size();
}

} // namespace

// The umask is 0 during creation, so the resulting mode comes from the code under test. Group read
// is added only where the folder's setgid bit shows that a group shares it.
TEST(ArquivoExclusivo, NewFilesArePrivateWhateverTheUmaskAndGroupReadableInASetgidFolder) {
    struct Caso {
        bool setgid;
        mode_t esperado;
    };
    for (const Caso& caso : {Caso{false, 0600}, Caso{true, 0640}}) {
        tnt::PastaTemporaria pasta;
        const QByteArray nativo = QFile::encodeName(pasta.Caminho());
        if (caso.setgid) {
            // A uid of -1 leaves the owner unchanged and sets only the group, which new files then
            // inherit through setgid.
            ASSERT_EQ(::chown(nativo.constData(), static_cast<uid_t>(-1), tnt::kUidNinguem), 0);
            ASSERT_EQ(::chmod(nativo.constData(), 02770), 0);
        }
        const mode_t antes = ::umask(0);
        QString erro;
        TnArquivoTemporario arquivo =
            CriarTemporario(pasta.Arquivo(QStringLiteral("backup.zip")), &erro);
        ::umask(antes);
        ASSERT_TRUE(arquivo.Aberto()) << erro.toStdString();
        // Written through the descriptor received at creation, without opening the name a second
        // time.
        ASSERT_TRUE(Escrever(arquivo.Descritor, "conteudo"));
        ASSERT_TRUE(ColocarNoLugar(arquivo, &erro)) << erro.toStdString();

        const struct stat st = tnt::Lstat(arquivo.Final);
        EXPECT_EQ(st.st_mode & 07777, caso.esperado) << "setgid " << caso.setgid;
        if (caso.setgid) {
            EXPECT_EQ(st.st_gid, tnt::kUidNinguem);
        }
        EXPECT_EQ(tnt::LerArquivo(arquivo.Final), QByteArray("conteudo"));
        // The temporary name must be gone once the file is in place.
        EXPECT_EQ(Conteudo(pasta.Caminho()), QStringList{QStringLiteral("backup.zip")});
    }
}

// The form is final name, dot, pid, dash, eight hexadecimal digits, ".parcial". It is built and
// taken apart again as plain text, so /dados need not exist.
TEST(ArquivoExclusivo, TemporaryNamesCarryThePidAndARandomPart) {
    const QString nome = NomeTemporario(QStringLiteral("/dados/backup 2401.zip"));
    EXPECT_TRUE(nome.startsWith(QStringLiteral("/dados/backup 2401.zip.%1-").arg(::getpid())))
        << nome.toStdString();
    EXPECT_TRUE(nome.endsWith(QStringLiteral(".parcial")));
    // Same process and same final name, so only the random part can make the two differ.
    EXPECT_NE(nome, NomeTemporario(QStringLiteral("/dados/backup 2401.zip")));

    QString final;
    qint64 pid = 0;
    // Drops the seven characters of "/dados/", as the parser takes a file name without its folder.
    EXPECT_TRUE(EhNomeTemporario(nome.mid(7), &final, &pid));
    EXPECT_EQ(final, QStringLiteral("backup 2401.zip"));
    EXPECT_EQ(pid, ::getpid());
    // In turn: no pid part, a random part of three digits, a "g" that is not hexadecimal, and a
    // suffix cut short.
    for (const char* outro : {"backup.zip.parcial", "backup.zip.12-abc.parcial",
                              "backup.zip.12-0123456g.parcial", "backup.zip.12-01234567.parcia"}) {
        EXPECT_FALSE(EhNomeTemporario(QString::fromUtf8(outro))) << outro;
    }
    // A very long final name still gives a name the file system accepts.
    tnt::PastaTemporaria pasta;
    QString erro;
    // 250 letters plus pid, random part and suffix would pass the 255 bytes that common Linux file
    // systems allow for a name.
    TnArquivoTemporario longo =
        CriarTemporario(pasta.Arquivo(QString(250, QLatin1Char('a'))), &erro);
    ASSERT_TRUE(longo.Aberto()) << erro.toStdString();
    DescartarTemporario(longo);
    EXPECT_TRUE(Conteudo(pasta.Caminho()).isEmpty());
}

// The links lead to a file only its owner may read or write. Creating under the exact name must
// fail, while the temporary route must replace the link itself and leave its target alone.
TEST(ArquivoExclusivo, ALinkPlantedByAnotherUserIsNeverWrittenThrough) {
    tnt::PastaTemporaria base;
    const QString pasta = PastaCompartilhada(base);
    const QString segredo = base.Escrever(QStringLiteral("segredo"), "de root");
    ::chmod(QFile::encodeName(segredo).constData(), 0600);
    const QString final = pasta + QStringLiteral("/backup.zip");
    const QString exato = pasta + QStringLiteral("/lista.txt");

    // Gives 1 when the function, run as the other user, returned true.
    const int plantou = tnt::ComoNinguem([&] {
        return ::symlink(QFile::encodeName(segredo).constData(),
                         QFile::encodeName(final).constData()) == 0 &&
               ::symlink(QFile::encodeName(segredo).constData(),
                         QFile::encodeName(exato).constData()) == 0;
    });
    ASSERT_EQ(plantou, 1) << "uid 65534 could not plant the links";

    QString erro;
    // Exclusive creation refuses any name already taken, a link included, and returns -1 with the
    // file named in the error.
    EXPECT_EQ(CriarArquivoExclusivo(exato, &erro), -1);
    EXPECT_TRUE(erro.contains(QStringLiteral("lista.txt"))) << erro.toStdString();

    // Works although the final name is taken, because the file opened here has its own temporary
    // name; the planted link is replaced only by the later move.
    TnArquivoTemporario arquivo = CriarTemporario(final, &erro);
    ASSERT_TRUE(arquivo.Aberto()) << erro.toStdString();
    ASSERT_TRUE(Escrever(arquivo.Descritor, "arquivo novo"));
    ASSERT_TRUE(ColocarNoLugar(arquivo, &erro)) << erro.toStdString();

    EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("de root"));
    // Lstat looks at the name itself, so a link still in place would fail the regular-file check.
    const struct stat st = tnt::Lstat(final);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(tnt::LerArquivo(final), QByteArray("arquivo novo"));

    // A temporary another program wrote is moved only when it is a file.
    const QString temporario = NomeTemporario(final);
    ASSERT_EQ(::symlink(QFile::encodeName(segredo).constData(),
                        QFile::encodeName(temporario).constData()),
              0);
    // Moving this link would put a way to the protected file under the final name, so the call
    // refuses and the earlier file stays.
    EXPECT_FALSE(RenomearNoLugar(temporario, final, &erro));
    EXPECT_EQ(tnt::LerArquivo(final), QByteArray("arquivo novo"));
}

// A leftover may go only if its name has the temporary form, its pid is dead, it belongs to this
// user and its final name is the one asked for. Each entry that stays breaks one of these rules.
TEST(ArquivoExclusivo, OnlyStaleTemporariesOfThisUserAreRemoved) {
    tnt::PastaTemporaria base;
    const QString pasta = PastaCompartilhada(base);
    const qint64 morto = tnt::PidMorto();
    // Builds names of the temporary form for any pid, such as outro.zip.123-0123abcd.parcial.
    auto nome = [&](const QString& final, qint64 pid) {
        return QStringLiteral("%1.%2-0123abcd.parcial").arg(final).arg(pid);
    };
    const QString final = pasta + QStringLiteral("/backup_2401011200.zip");
    const QStringList ficam = {
        nome(QStringLiteral("backup_2401011200.zip"), ::getpid()), // this run's own
        nome(QStringLiteral("outro.zip"), morto),                  // another job's
        QStringLiteral("backup_2401011200.zip.parcial"),           // not of this form
        QStringLiteral("backup_2401011200.zip"),
    };
    for (const QString& f : ficam) {
        QFile arquivo(pasta + QLatin1Char('/') + f);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    }
    const QString meu =
        pasta + QLatin1Char('/') + nome(QStringLiteral("backup_2401011200.zip"), morto);
    const QString anterior =
        pasta + QLatin1Char('/') + nome(QStringLiteral("backup_2312311200.zip"), morto);
    const QString pastaMorta =
        pasta + QLatin1Char('/') + nome(QStringLiteral("backup_2312301200.7z"), morto);
    ASSERT_TRUE(QFile(meu).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(anterior).open(QIODevice::WriteOnly));
    // A folder with something inside, so removal has to be recursive.
    ASSERT_TRUE(QDir().mkpath(pastaMorta + QStringLiteral("/dentro")));
    // Named like a dead run's but made by someone else: not ours to delete.
    const QString alheio = nome(QStringLiteral("backup_2312291200.zip"), morto);
    ASSERT_EQ(tnt::ComoNinguem([&] {
                  return QFile(pasta + QLatin1Char('/') + alheio).open(QIODevice::WriteOnly);
              }),
              1);

    // Asked with a full final name, it removes that name's leftovers only: the older backup's file
    // stays for the next call.
    EXPECT_EQ(RemoverTemporariosMortos(final), QStringList{meu});
    // The pattern is compared with the final name inside the temporary one, without regard to
    // case. The file "meu" is already gone and so not reported again.
    QStringList removidos = RemoverTemporariosMortos(pasta, QStringLiteral("BACKUP_*.*"));
    // Both lists are sorted because the order of removal is not part of what is promised.
    removidos.sort();
    QStringList esperados = {pastaMorta, anterior};
    esperados.sort();
    EXPECT_EQ(removidos, esperados);

    QStringList restam = ficam;
    restam << alheio;
    restam.sort();
    EXPECT_EQ(Conteudo(pasta), restam);
}

// A run killed while a tool it started lived on (a gbak or a 7-Zip of an
// earlier version, orphaned): the tool still writes its file (or into its
// folder), so that file is no dead run's leftover yet. It goes once nothing
// holds it any more.
TEST(ArquivoExclusivo, ATemporaryAToolOfTheDeadRunStillHoldsIsLeftAlone) {
    tnt::PastaTemporaria pasta;
    const qint64 morto = tnt::PidMorto();
    const QString arquivo =
        pasta.Arquivo(QStringLiteral("base.FBK.%1-0123abcd.parcial").arg(morto));
    const QString pastaDe7Zip =
        pasta.Arquivo(QStringLiteral("noite.7z.%1-0123abcd.parcial").arg(morto));
    ASSERT_TRUE(QFile(arquivo).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(pastaDe7Zip));
    QProcess orfao;
    // The shell opens the file for appending as descriptor 3 and the folder for reading as 4. Then
    // exec turns it into sleep, which keeps both open under the same pid, so kill below reaches
    // the process that holds them.
    orfao.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec 3>>\"$1\" 4<\"$2\"; echo ok; exec sleep 60"),
                 QStringLiteral("sh"), arquivo, pastaDe7Zip});
    // "ok" is printed after both are open; checking earlier could find them not held yet.
    ASSERT_TRUE(orfao.waitForReadyRead(10000));

    EXPECT_EQ(RemoverTemporariosMortos(pasta.Arquivo(QStringLiteral("base.FBK"))), QStringList());
    EXPECT_EQ(RemoverTemporariosMortos(pasta.Caminho(), QStringLiteral("*.7z")), QStringList());
    EXPECT_TRUE(QFileInfo::exists(arquivo));
    EXPECT_TRUE(QFileInfo::exists(pastaDe7Zip));

    orfao.kill();
    // Waits for the process to be gone, since its descriptors are closed only then.
    orfao.waitForFinished();
    EXPECT_EQ(RemoverTemporariosMortos(pasta.Arquivo(QStringLiteral("base.FBK"))),
              QStringList{arquivo});
    EXPECT_EQ(RemoverTemporariosMortos(pasta.Caminho(), QStringLiteral("*.7z")),
              QStringList{pastaDe7Zip});
}

// Covers folders that are created when missing, those accepted as found and those refused, then
// temporary folders from creation to removal.
TEST(ArquivoExclusivo, PrivateFoldersRefuseLinksAndFoldersOfOtherUsers) {
    tnt::PastaTemporaria base;
    const QString compartilhada = PastaCompartilhada(base);
    const QString alvo = base.Arquivo(QStringLiteral("alvo"));
    ASSERT_TRUE(QDir().mkpath(alvo));
    const QString link = compartilhada + QStringLiteral("/Firebird");
    const QString alheia = compartilhada + QStringLiteral("/Dumps");
    ASSERT_EQ(tnt::ComoNinguem([&] {
                  return ::symlink(QFile::encodeName(alvo).constData(),
                                   QFile::encodeName(link).constData()) == 0 &&
                         ::mkdir(QFile::encodeName(alheia).constData(), 0777) == 0;
              }),
              1);
    const QString daRaiz = compartilhada + QStringLiteral("/Raiz");
    ASSERT_TRUE(QDir().mkpath(daRaiz));

    struct Caso {
        QString pasta;
        bool aceita;
        const char* mensagem;
    };
    // Missing levels are created, and an own folder is accepted. A link or another user's folder
    // is refused as the target itself, but a new folder inside that other user's folder is
    // accepted.
    const Caso casos[] = {
        {compartilhada + QStringLiteral("/nova/funda"), true, ""},
        {daRaiz, true, ""},
        {link, false, "é um link simbólico"},
        {alheia, false, "pertence a outro usuário (uid 65534)"},
        {alheia + QStringLiteral("/dentro"), true, ""},
    };
    const mode_t antes = ::umask(0);
    for (const Caso& caso : casos) {
        QString erro;
        EXPECT_EQ(CriarPastaPrivada(caso.pasta, &erro), caso.aceita) << caso.pasta.toStdString();
        // An empty mensagem is contained in any text, so the wording is checked for the refused
        // cases only.
        EXPECT_TRUE(erro.contains(QString::fromUtf8(caso.mensagem))) << erro.toStdString();
    }
    ::umask(antes);
    // The parent created on the way is as private as the folder asked for, even with a umask of 0.
    EXPECT_EQ(tnt::Lstat(compartilhada + QStringLiteral("/nova")).st_mode & 07777, 0700u);
    EXPECT_EQ(tnt::Lstat(compartilhada + QStringLiteral("/nova/funda")).st_mode & 07777, 0700u);
    // Nothing was created through the refused link.
    EXPECT_TRUE(Conteudo(alvo).isEmpty());

    const QString temporaria = CriarPastaTemporariaPrivada(QStringLiteral("tn-teste"));
    ASSERT_FALSE(temporaria.isEmpty());
    EXPECT_EQ(tnt::Lstat(temporaria).st_mode & 07777, 0700u);
    const QString outra = CriarPastaTemporariaPrivada(QStringLiteral("tn-teste"));
    EXPECT_NE(temporaria, outra);
    EXPECT_TRUE(QFileInfo(temporaria)
                    .fileName()
                    .startsWith(QStringLiteral("tn-teste-%1-").arg(::getpid())));
    // One a killed run left, found by its prefix; the live ones stay.
    const QString prefixo = QStringLiteral("tn-teste-%1").arg(::getpid());
    // Holds two pids: this run's within the prefix, which keeps the search to folders of this
    // test, and a dead one as the owner.
    const QString morta =
        QDir::tempPath() + QStringLiteral("/%1-%2-abc123").arg(prefixo).arg(tnt::PidMorto());
    // mkpath makes fi.txt a folder too, so the leftover is not empty when it is removed.
    ASSERT_TRUE(QDir().mkpath(morta + QStringLiteral("/fi.txt")));
    const QString viva = CriarPastaTemporariaPrivada(prefixo);
    EXPECT_EQ(RemoverPastasTemporariasMortas(prefixo), QStringList{morta});
    EXPECT_TRUE(QFileInfo(viva).isDir());
    RemoverPastaTemporaria(viva);
    // Works only if the folder survived the removal above, and also leaves it with content to
    // delete.
    ASSERT_TRUE(QFile(temporaria + QStringLiteral("/fi.txt")).open(QIODevice::WriteOnly));
    RemoverPastaTemporaria(temporaria);
    RemoverPastaTemporaria(outra);
    EXPECT_FALSE(QFileInfo::exists(temporaria));

    const QString aoLado = CriarPastaTemporariaAoLado(compartilhada + QStringLiteral("/b.7z"));
    // Skips the folder and its slash: the name beside the archive has the same form as a temporary
    // file's, so leftovers are recognised alike.
    ASSERT_TRUE(EhNomeTemporario(aoLado.mid(compartilhada.size() + 1)));
    EXPECT_EQ(tnt::Lstat(aoLado).st_mode & 07777, 0700u);
}

// A program that is handed a path opens it by name, and in a shared folder another user can change
// what the name leads to. CaminhoFixo must go on leading to the folder this run created, even
// after it was renamed.
TEST(TnPastaAoLado, AProgramWritesWhereThisRunMeantWhateverAnotherUserDoesToTheName) {
    tnt::PastaTemporaria base;
    const QString pasta = PastaCompartilhada(base);
    const QString segredo = base.Escrever(QStringLiteral("segredo"), "de root");
    const QString final = pasta + QStringLiteral("/2412210300.7z");
    QString nomeDaPasta;
    {
        // The inner block matters: leaving it destroys saida, and the checks after it look at what
        // that leaves behind.
        TnPastaAoLado saida(final);
        ASSERT_TRUE(saida.Valida()) << saida.Erro().toStdString();
        nomeDaPasta = saida.Caminho();
        EXPECT_EQ(tnt::Lstat(nomeDaPasta).st_mode & 07777, 0700u);
        // The other user moves the folder away and puts one of theirs under
        // its name, with a link where the archive would go.
        ASSERT_EQ(tnt::ComoNinguem([&] {
                      const QByteArray nome = QFile::encodeName(nomeDaPasta);
                      return ::rename(nome.constData(), (nome + ".movida").constData()) == 0 &&
                             ::mkdir(nome.constData(), 0777) == 0 &&
                             ::symlink(QFile::encodeName(segredo).constData(),
                                       (nome + "/2412210300.7z").constData()) == 0;
                  }),
                  1);
        // A program this process starts writes by the fixed path.
        QProcess programa;
        // The path is passed as $0, outside the script text, so its characters need no shell
        // quoting.
        programa.start(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("printf arquivo > \"$0\""),
                        saida.CaminhoFixo(QStringLiteral("2412210300.7z"))});
        ASSERT_TRUE(programa.waitForFinished());
        EXPECT_EQ(programa.exitCode(), 0);
        // Asked through the object, so the file is found although the folder now has another name.
        EXPECT_TRUE(saida.Existe(QStringLiteral("2412210300.7z")));
        QString erro;
        ASSERT_TRUE(saida.ColocarNoLugar(QStringLiteral("2412210300.7z"), final, &erro))
            << erro.toStdString();
    }
    // A write by the visible name would have followed the planted link and changed this file.
    EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("de root"));
    EXPECT_EQ(tnt::LerArquivo(final), QByteArray("arquivo"));
    EXPECT_EQ(tnt::Lstat(final).st_mode & 07777, 0600u);
    // The run's own folder is gone from where it was moved; the other
    // user's stays.
    EXPECT_FALSE(QFileInfo::exists(nomeDaPasta + QStringLiteral(".movida")));
    EXPECT_TRUE(QFileInfo(nomeDaPasta).isDir());
}
