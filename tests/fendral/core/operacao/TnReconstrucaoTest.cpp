// The rebuild by backup and restore with the real gbak: which files each
// button leaves, and that the customer's database is never lost.
#include "fendral/core/operacao/TnReconstrucao.h"

#include "fendral/core/ApoioFendral.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/NomesArquivos.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/TestEnv.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// The file's identity: a database moved aside and back is the same file,
// although each gbak attachment rewrites its header.
quint64 Inode(const QString& caminho) {
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

const QString kReconstruir = QStringLiteral("&Reconstruir ou restaurar");
const QString kCopiaSegura = QStringLiteral("&Copia segura");

// Nobody else is attached, unless a test says so.
struct ConexoesFixas : TnConexoesBanco {
    int outras = 0;
    int OutrasConexoes(const QString&, const QString&, const QString&) override { return outras; }
};

class Reconstrucao : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel(), "gbak, gfix and isql-fb are needed");
        QString erro;
        ASSERT_TRUE(CriarBancoClientes(FBanco, 300, &erro)) << erro.toStdString();
    }
    void Executar(TnBotaoReconstrucao botao, const QString& legenda, const QString& campo,
                  const QString& pageSize = QStringLiteral("8192")) {
        FHost = HostGravador();
        TnReconstrucao(FHost, FExecutor, Entradas(campo, pageSize), FEstado, FConexoes)
            .Executar(botao, legenda);
    }
    QStringList Arquivos() const {
        return QDir(FPasta.Caminho()).entryList(QDir::Files, QDir::Name);
    }
    QString Em(const char* nome) const { return FPasta.Arquivo(QString::fromLatin1(nome)); }

    PastaTemporaria FPasta;
    QString FBanco = FPasta.Arquivo(QStringLiteral("x.fdb"));
    HostGravador FHost;
    TnExecutorCapturando FExecutor;
    ConexoesFixas FConexoes;
    TnEstado FEstado;
};

TEST_F(Reconstrucao, ReconstruirKeepsTheOldOneAndRestoresUnderTheName) {
    const quint64 original = Inode(FBanco);
    Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir, FBanco, QStringLiteral("16384"));

    EXPECT_EQ(Arquivos(), (QStringList{"x.fbk", "x.fbk.log", "x.fdb", "x.fdb.log", "xVELHO.fdb"}));
    EXPECT_EQ(Inode(Em("xVELHO.fdb")), original);
    EXPECT_EQ(TamanhoPagina(FBanco), 16384);
    EXPECT_EQ(ContarClientes(FBanco), 300);
    EXPECT_EQ(FHost.informacoes,
              QStringList{QStringLiteral("Banco de dados reconstruido em: ") + FBanco});

    ASSERT_GE(FHost.memo.size(), 14);
    EXPECT_EQ(FHost.memo.at(0), QString());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^&Reconstruir ou restaurar .+ \\d\\d:\\d\\d:\\d\\d$"))
            .match(FHost.memo.at(1))
            .hasMatch())
        << FHost.memo.at(1).toStdString();
    const QStringList esperado{QStringLiteral("Gbak backup. Aguarde..."),
                               Gbak() + " -backup " + FBanco + " " + Em("x.fbk") +
                                   " -USER SYSDBA -PAS ****** -v -y " + Em("x.fbk.log"),
                               QString(),
                               QStringLiteral("Backup em ") + Em("x.fbk"),
                               QString(),
                               QStringLiteral("Gbak restaurar. Aguarde..."),
                               Gbak() + " -c " + Em("x.fbk") + " " + FBanco +
                                   ".restaurando -USER SYSDBA -PAS ****** -PAGE_SIZE 16384  -v "
                                   "-y " +
                                   FBanco + ".log",
                               QString(),
                               QStringLiteral("Arquivo original em:") + Em("xVELHO.fdb"),
                               QString(),
                               QStringLiteral("Banco de dados reconstruido em: ") + FBanco};
    EXPECT_EQ(FHost.memo.mid(2, esperado.size()), esperado);
    EXPECT_TRUE(FHost.memo.last().startsWith(QStringLiteral(" fim ")));

    // A second run keeps the first run's files under free names.
    Executar(TnBotaoReconstrucao::BackupRestore, QStringLiteral("Backup/Restore"), FBanco);
    EXPECT_EQ(Arquivos(), (QStringList{"x.fbk", "x.fbk.log", "x.fbk_1.log", "x.fdb", "x.fdb.log",
                                       "x.fdb_1.log", "xVELHO.fdb", "xVELHO_1.fdb", "x_1.fbk"}));
    EXPECT_EQ(Inode(Em("xVELHO_1.fdb")), original);
    EXPECT_EQ(TamanhoPagina(FBanco), 8192);
}

TEST_F(Reconstrucao, CopiaSeguraTwiceNeverTouchesTheDatabase) {
    const quint64 original = Inode(FBanco);
    Executar(TnBotaoReconstrucao::CopiaSegura, kCopiaSegura, FBanco);
    EXPECT_EQ(FEstado.FGDBnw, Em("x_1.fdb"));
    Executar(TnBotaoReconstrucao::CopiaSegura, kCopiaSegura, FBanco);
    EXPECT_EQ(FEstado.FGDBnw, Em("x_2.fdb"));

    EXPECT_EQ(Arquivos(), (QStringList{"x.fbk", "x.fbk.log", "x.fbk_1.log", "x.fdb", "x_1.fbk",
                                       "x_1.fdb", "x_1.fdb.log", "x_2.fdb", "x_2.fdb.log"}));
    EXPECT_EQ(Inode(FBanco), original);
    EXPECT_EQ(ContarClientes(Em("x_2.fdb")), 300);
    EXPECT_EQ(FHost.informacoes,
              QStringList{QStringLiteral("Banco de dados reconstruido em: ") + Em("x_2.fdb")});
}

TEST_F(Reconstrucao, ChosenBackupIsRestoredBesideIt) {
    Executar(TnBotaoReconstrucao::CopiaSegura, kCopiaSegura, FBanco);
    QFile::remove(Em("x_1.fdb"));
    QFile::remove(Em("x_1.fdb.log"));
    QFile::rename(Em("x.fbk"), Em("y.fbk"));
    FPasta.Escrever(QStringLiteral("y.fdb"), "um banco que ja estava ali");

    Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir, Em("y.fbk"));
    EXPECT_EQ(LerArquivo(Em("y_1.fdb")), "um banco que ja estava ali");
    EXPECT_EQ(ContarClientes(Em("y.fdb")), 300);
    EXPECT_EQ(FHost.memo.filter(QStringLiteral("Gbak backup")), QStringList());
    EXPECT_EQ(FHost.memo.filter(QStringLiteral("Gbak restaurar. Aguarde...")).size(), 1);
    EXPECT_EQ(FHost.informacoes,
              QStringList{QStringLiteral("Banco de dados reconstruido em: ") + Em("y.fdb")});
}

// The restore of a database whose primary key holds a duplicate fails: the
// old database goes back under its name, gbak's leftover is moved aside.
TEST_F(Reconstrucao, FailedRestoreGivesBackTheOriginal) {
    ASSERT_TRUE(DuplicarChave(FBanco, kPrimeiroCliente, kPrimeiroCliente + 1));
    const quint64 original = Inode(FBanco);
    Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir, FBanco);

    EXPECT_EQ(Inode(FBanco), original);
    EXPECT_FALSE(QFileInfo::exists(Em("xVELHO.fdb")));
    EXPECT_TRUE(QFileInfo::exists(Em("xFALHOU.fdb")));
    ASSERT_EQ(FHost.erros.size(), 1);
    const QString& erro = FHost.erros.at(0);
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Impossível recuperar:\r\n\r\n")));
    EXPECT_TRUE(erro.contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY")));
    EXPECT_TRUE(erro.contains(QStringLiteral("O arquivo restaurado com falha foi movido para: ") +
                              Em("xFALHOU.fdb")));
    EXPECT_TRUE(erro.contains(QStringLiteral("O banco original continua em: ") + FBanco));
    EXPECT_TRUE(FHost.memo.last().startsWith(QStringLiteral(" fim ")));
}

// gbak killed halfway by a file-size limit prints nothing and its report has
// no "ERROR:" line: the truncated database must not pass for a rebuilt one,
// and the old database goes back under its own name.
TEST_F(Reconstrucao, InterruptedGbakDoesNotPassForSuccess) {
    TnEntradas e = Entradas(FBanco, QStringLiteral("16384"));
    e.gbak = GbakLimitado(FPasta.Caminho(), 2048);
    ASSERT_FALSE(e.gbak.isEmpty());
    const quint64 original = Inode(FBanco);
    TnReconstrucao(FHost, FExecutor, e, FEstado, FConexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);

    EXPECT_EQ(Inode(FBanco), original);
    EXPECT_EQ(ContarClientes(FBanco), 300);
    EXPECT_TRUE(QFileInfo::exists(Em("xFALHOU.fdb")));
    EXPECT_FALSE(QFileInfo::exists(Em("xVELHO.fdb")));
    EXPECT_TRUE(FHost.informacoes.isEmpty());
    ASSERT_EQ(FHost.erros.size(), 1);
    EXPECT_TRUE(FHost.erros.at(0).startsWith(QStringLiteral("Impossível recuperar:\r\n\r\n") +
                                             e.gbak + QStringLiteral(" foi interrompido")))
        << FHost.erros.at(0).toStdString();
    // A safe copy that fails leaves no half-restored x_1.fdb that looks
    // like a database.
    FHost = HostGravador();
    TnReconstrucao(FHost, FExecutor, e, FEstado, FConexoes)
        .Executar(TnBotaoReconstrucao::CopiaSegura, kCopiaSegura);
    EXPECT_FALSE(QFileInfo::exists(Em("x_1.fdb")));
    EXPECT_TRUE(QFileInfo::exists(Em("x_1FALHOU.fdb")));
    EXPECT_EQ(Inode(FBanco), original);
    ASSERT_EQ(FHost.erros.size(), 1);
    EXPECT_TRUE(FHost.erros.at(0).contains(
        QStringLiteral("O arquivo restaurado com falha foi movido para: ") + Em("x_1FALHOU.fdb")))
        << FHost.erros.at(0).toStdString();
}

// gbak makes the new file as whoever runs the tool; the server runs as its
// own user and must open the new database as it opened the old one.
TEST_F(Reconstrucao, NewDatabaseHasTheOwnerAndPermissionsOfTheOld) {
    const bool root = ::geteuid() == 0;
    struct Caso {
        TnBotaoReconstrucao botao;
        const char* legenda;
        const char* novo;
    };
    for (const Caso& caso :
         {Caso{TnBotaoReconstrucao::Reconstruir, "&Reconstruir ou restaurar", "x.fdb"},
          Caso{TnBotaoReconstrucao::CopiaSegura, "&Copia segura", "x_1.fdb"}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(FBanco).constData(), 0604), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(FBanco).constData(), 65534, 65534), 0);
        }
        // A cron job's wide umask must not open up what gbak makes.
        const mode_t umaskAntes = ::umask(0);
        Executar(caso.botao, QString::fromLatin1(caso.legenda), FBanco);
        ::umask(umaskAntes);
        ASSERT_TRUE(FHost.erros.isEmpty()) << FHost.erros.join('\n').toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(Em(caso.novo)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u) << caso.novo;
        // The backup beside the database and the tools' reports hold its
        // contents: private, whoever may read the database.
        const QFileInfoList feitos = QDir(QFileInfo(FBanco).path()).entryInfoList(QDir::Files);
        ASSERT_FALSE(feitos.isEmpty());
        for (const QFileInfo& f : feitos) {
            struct stat feito {};
            if (!TemExtensao(f.fileName(), QStringLiteral(".fdb")) &&
                ::lstat(QFile::encodeName(f.filePath()).constData(), &feito) == 0) {
                EXPECT_EQ(feito.st_mode & 07777, 0600u) << f.fileName().toStdString();
            }
        }
        if (root) {
            EXPECT_EQ(st.st_uid, 65534u) << caso.novo;
            EXPECT_EQ(st.st_gid, 65534u) << caso.novo;
        }
    }
}

TEST_F(Reconstrucao, DatabaseInUseIsNotMoved) {
    FConexoes.outras = 2;
    const quint64 original = Inode(FBanco);
    Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir, FBanco);
    EXPECT_EQ(Arquivos(), QStringList{"x.fdb"});
    EXPECT_EQ(Inode(FBanco), original);
    ASSERT_EQ(FHost.erros.size(), 1);
    EXPECT_TRUE(FHost.erros.at(0).contains(QStringLiteral("está em uso por 2 conexão(ões)")));
    // A safe copy leaves the database where it is, so others may stay.
    Executar(TnBotaoReconstrucao::CopiaSegura, kCopiaSegura, FBanco);
    EXPECT_TRUE(FHost.erros.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Em("x_1.fdb")));
}

// The question to the database runs in this process; it must let go of the
// file before gbak (another process) opens it.
TEST_F(Reconstrucao, RealAttachmentCheckDoesNotHoldTheFile) {
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")), "Qt's QIBASE driver");
    TnConexoesFirebird conexoes;
    FHost = HostGravador();
    TnReconstrucao(FHost, FExecutor, Entradas(FBanco), FEstado, conexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
    EXPECT_EQ(FHost.erros, QStringList());
    EXPECT_EQ(ContarClientes(FBanco), 300);
    EXPECT_TRUE(QFileInfo::exists(Em("xVELHO.fdb")));
}

// The real question to the database: an attachment held by this process is
// someone else to the one that asks.
TEST_F(Reconstrucao, ConexoesFirebirdCountsTheOthers) {
    TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")), "Qt's QIBASE driver");
    TnConexoesFirebird conexoes;
    EXPECT_EQ(conexoes.OutrasConexoes(FBanco, QStringLiteral("SYSDBA"), QString()), 0);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("outro"));
        db.setDatabaseName(FBanco);
        db.setUserName(QStringLiteral("SYSDBA"));
        ASSERT_TRUE(db.open());
        EXPECT_EQ(conexoes.OutrasConexoes(FBanco, QStringLiteral("SYSDBA"), QString()), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outro"));
    EXPECT_THROW(conexoes.OutrasConexoes(Em("nao-existe.fdb"), QStringLiteral("SYSDBA"), QString()),
                 TnErro);
}

TEST(RebuildWithScriptedTools, MissingFileAndRemoteBackup) {
    TN_REQUIRE(FirebirdDisponivel(), "gbak and gfix are needed for the version check");
    HostGravador host;
    ExecutorRoteiro executor;
    ConexoesFixas conexoes;
    TnEstado estado;
    TnReconstrucao(host, executor, Entradas(QStringLiteral("/d/y.fdb")), estado, conexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
    EXPECT_EQ(host.memo.last(), QStringLiteral("Arquivo não existe: /d/y.fdb"));
    EXPECT_EQ(host.erros, QStringList{QStringLiteral("Arquivo não existe: /d/y.fdb")});

    try {
        TnReconstrucao(host, executor, Entradas(QStringLiteral("srv:/d/x.fbk")), estado, conexoes)
            .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
        ADD_FAILURE() << "a remote backup was accepted";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("não é possível restaurar um backup remoto"));
    }
    EXPECT_TRUE(executor.comandos.isEmpty());
}

// A restore that cannot even start leaves no report: the error ends the
// rebuild, and the database is still under its own name, untouched.
TEST(RebuildWithScriptedTools, GbakThatDoesNotStartGivesBackTheOriginal) {
    TN_REQUIRE(FirebirdDisponivel(), "gbak and gfix are needed for the version check");
    PastaTemporaria pasta;
    const QString banco = pasta.Escrever(QStringLiteral("x.fdb"), "o banco do cliente");
    HostGravador host;
    ExecutorRoteiro executor({PassoRoteiro{}, PassoRoteiro{{}, {}, true}});
    ConexoesFixas conexoes;
    TnEstado estado;
    try {
        TnReconstrucao(host, executor, Entradas(banco), estado, conexoes)
            .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
        ADD_FAILURE() << "a missing report went unnoticed";
    } catch (const TnErro&) {
    }
    EXPECT_EQ(LerArquivo(banco), "o banco do cliente");
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("xVELHO.fdb"))));
    EXPECT_FALSE(QFileInfo::exists(banco + QStringLiteral(".troca")));
}

// srv/3050:/d/x.fdb: the backup and the new database are x.fbk and x.fdb in
// the program's folder; nothing is moved on the server.
TEST(RebuildWithScriptedTools, RemoteDatabaseGoesToTheProgramFolder) {
    TN_REQUIRE(FirebirdDisponivel(), "gbak and gfix are needed for the version check");
    PastaTemporaria programa;
    DefinirPastaPrograma(programa.Caminho());
    programa.Escrever(QStringLiteral("x.fdb"), "restaurado antes");
    HostGravador host;
    ExecutorRoteiro executor;
    ConexoesFixas conexoes;
    conexoes.outras = 5;
    TnEstado estado;
    TnReconstrucao(host, executor, Entradas(QStringLiteral("srv/3050:/d/x.fdb")), estado, conexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
    DefinirPastaPrograma(QString());

    ASSERT_EQ(executor.comandos.size(), 2);
    EXPECT_EQ(executor.comandos.at(0).argumentos.mid(1, 2),
              (QStringList{QStringLiteral("srv/3050:/d/x.fdb"), programa.Arquivo("x.fbk")}));
    EXPECT_EQ(executor.comandos.at(1).argumentos.mid(1, 2),
              (QStringList{programa.Arquivo("x.fbk"), programa.Arquivo("x.fdb.restaurando")}));
    EXPECT_EQ(LerArquivo(programa.Arquivo("x_1.fdb")), "restaurado antes");
    EXPECT_TRUE(host.erros.isEmpty());
}

} // namespace
