// The real tornivo program killed (SIGKILL, as a power cut or the OOM killer
// ends it) in the middle of a restore at the end: during gbak -c, during the
// dump of a run with /restore (the database then shut to its users), and
// between the steps of the swap. The next start, unattended or with its
// window, must bring the database back online and whole under its own name
// and say so (the window on the offscreen platform in a box).

#include "fixtures/BancoFirebird.h"
#include "fixtures/MatarProcesso.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/gui/JanelaTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kLinhas = 200000;

class TrocaNoPrograma : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::BancoFirebird::Disponivel(), "isql-fb and the embedded engine");
        TN_REQUIRE(!tn::LocalizarNoPath(QStringLiteral("gbak")).isEmpty() &&
                       !tn::LocalizarNoPath(QStringLiteral("gfix")).isEmpty(),
                   "gbak and gfix");
        FBase = FPasta.Arquivo(QStringLiteral("dados/BASE.FDB"));
        QDir().mkpath(QFileInfo(FBase).path());
        QString erro;
        ASSERT_TRUE(tnt::CriarBaseComDados(FBase, kLinhas, &erro)) << erro.toStdString();
        FJob = FPasta.Escrever(
            QStringLiteral("job.tnv"),
            "[nfrmBackup]\r\nEditDestino=" + FPasta.Arquivo(QStringLiteral("bk/")).toUtf8() +
                "\r\n[fb_0]\r\nEditServidor=\r\nEditPorta=\r\nEditBase=" + FBase.toUtf8() +
                "\r\nEditUser=SYSDBA\r\nEditSenha=qualquer\r\n");
    }

    QProcessEnvironment Ambiente(const QString& pararApos = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), FPasta.Arquivo(QStringLiteral("estado")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("TN_TROCA_PARAR_APOS"));
        if (!pararApos.isEmpty()) {
            env.insert(QStringLiteral("TN_TROCA_PARAR_APOS"), pararApos);
        }
        return env;
    }

    // Starts a run with /restore and kills it with its gbak once quando()
    // holds; false when the run ended before that.
    bool MatarQuando(const std::function<bool(qint64 pid)>& quando, const QString& pararApos = {}) {
        QString saida;
        const bool chegou =
            tnt::MatarQuando(QStringLiteral(TN_TORNIVO_EXE),
                             {FJob, QStringLiteral("/auto"), QStringLiteral("/restore")},
                             Ambiente(pararApos), quando, &saida);
        EXPECT_TRUE(chegou) << "the run ended before the moment to kill it: "
                            << saida.toStdString();
        return chegou;
    }

    // The next start; its standard error.
    QString Iniciar(const QStringList& argumentos) const {
        QProcess p;
        p.setProcessEnvironment(Ambiente());
        p.start(QStringLiteral(TN_TORNIVO_EXE), QStringList{FJob} + argumentos);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return QString::fromUtf8(p.readAllStandardError());
    }

    void EsperarBaseInteira(const QString& saida) const {
        EXPECT_EQ(tnt::ContarClientes(FBase), kLinhas) << saida.toStdString();
        const QString atributos = tnt::AtributosBase(FBase);
        EXPECT_FALSE(atributos.contains(QStringLiteral("shutdown")) ||
                     atributos.contains(QStringLiteral("maintenance")) ||
                     atributos.contains(QStringLiteral("failed")))
            << atributos.toStdString();
        EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral(".troca")));
        EXPECT_FALSE(QFileInfo::exists(FBase + QStringLiteral(".restaurando")));
        EXPECT_FALSE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("dados/BASEvelho.fdb"))));
    }

    qint64 Tamanho(const QString& caminho) const { return QFileInfo(caminho).size(); }

    tnt::PastaTemporaria FPasta;
    QString FBase;
    QString FJob;
};

// Killed while gbak writes the new database: the next plain run says what it
// undid, and backs up the whole database, never the half-restored one.
TEST_F(TrocaNoPrograma, KillDuringTheRestoreIsUndoneByTheNextUnattendedStart) {
    const QString novo = FBase + QStringLiteral(".restaurando");
    ASSERT_TRUE(MatarQuando([&](qint64) { return Tamanho(novo) > 2 * 1024 * 1024; }));
    // What the kill left: the live database untouched, a partial new file.
    EXPECT_TRUE(QFileInfo::exists(novo));
    EXPECT_TRUE(QFileInfo::exists(FBase + QStringLiteral(".troca")));

    const QString saida = Iniciar({QStringLiteral("/auto")});
    EXPECT_TRUE(saida.contains(QStringLiteral("Troca interrompida da base ") + FBase))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("a troca foi desfeita"))) << saida.toStdString();
    EsperarBaseInteira(saida);
}

// Killed during the dump of a run with /restore: the database was taken for
// the dump alone. The next start gives it back to its users.
TEST_F(TrocaNoPrograma, KillDuringTheDumpLeavesNoDatabaseShutAfterTheNextStart) {
    // gbak writes the dump under a temporary name of the run's own, renamed
    // only once it is whole: the kill must come while that one grows.
    const QString dump = FPasta.Arquivo(QStringLiteral("bk/Firebird/"));
    ASSERT_TRUE(MatarQuando([&](qint64) {
        const QStringList d = QDir(dump).entryList({QStringLiteral("*.FBK*")}, QDir::Files);
        return !d.isEmpty() && Tamanho(dump + d.first()) > 0;
    }));
    const QString atributos = tnt::AtributosBase(FBase);
    EXPECT_TRUE(atributos.contains(QStringLiteral("maintenance")) ||
                atributos.contains(QStringLiteral("shutdown")))
        << atributos.toStdString();

    const QString saida = Iniciar({QStringLiteral("/auto")});
    EXPECT_TRUE(saida.contains(QStringLiteral("foi liberada para os usuários")))
        << saida.toStdString();
    EsperarBaseInteira(saida);
}

// Killed right after each step of the swap is on the disk; the next start
// finishes the swap when the new file was complete and undoes it otherwise.
// Either way the database is whole under its name.
TEST_F(TrocaNoPrograma, KillBetweenTheStepsOfTheSwap) {
    struct Caso {
        const char* etapa;
        const char* dito; // null: nothing to report
        bool nova;        // the restored file is the database afterwards
    };
    const Caso casos[] = {
        // Stopped before gfix shut anything: nothing to give back or tell.
        {"desligando", nullptr, false},
        {"gravando", "a troca foi desfeita", false},
        {"validada", "a troca foi concluída", true},
        {"antiga-guardada", "a troca foi concluída", true},
        {"trocada", "a troca foi concluída", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.etapa);
        const quint64 antes = tnt::Inode(FBase);
        ASSERT_TRUE(MatarQuando(tnt::ProcessoParado, QString::fromLatin1(c.etapa)));
        const QString saida = Iniciar({QStringLiteral("/auto")});
        EXPECT_EQ(saida.contains(QStringLiteral("Troca interrompida da base ") + FBase),
                  c.dito != nullptr)
            << saida.toStdString();
        if (c.dito != nullptr) {
            EXPECT_TRUE(saida.contains(QString::fromUtf8(c.dito))) << saida.toStdString();
        }
        EXPECT_EQ(tnt::Inode(FBase) != antes, c.nova);
        EsperarBaseInteira(saida);
    }
}

// The window opened by hand after such a kill does the same before anything
// else and tells the user in a box.
TEST_F(TrocaNoPrograma, TheWindowFinishesTheSwapAndSaysSo) {
    const quint64 antes = tnt::Inode(FBase);
    ASSERT_TRUE(MatarQuando(tnt::ProcessoParado, QStringLiteral("trocada")));
    EXPECT_FALSE(QFileInfo::exists(FBase)) << "the kill came after the old file was moved";
    const tnt::VariavelAmbiente estado("XDG_STATE_HOME", FPasta.Arquivo(QStringLiteral("estado")));
    auto dialogos = std::make_shared<tnt::DialogosRoteiro>();
    const auto janela = tnt::AbrirJanela({FJob}, dialogos);
    const QStringList vistos = dialogos->Vistos.filter(QStringLiteral("Troca interrompida"));
    ASSERT_EQ(vistos.size(), 1) << dialogos->Vistos.join('\n').toStdString();
    EXPECT_TRUE(vistos.at(0).contains(QStringLiteral("a troca foi concluída")));
    EXPECT_NE(tnt::Inode(FBase), antes);
    EsperarBaseInteira(vistos.at(0));
}

} // namespace
