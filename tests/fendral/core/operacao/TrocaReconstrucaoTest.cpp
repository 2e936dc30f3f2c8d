// The rebuild killed (SIGKILL) for real: the test runs the rebuild in a
// child copy of this test program, kills it (and its gbak) during gbak -c
// or right after a step of the swap, and presses "Reconstruir" again. The
// second press must never bring an empty database online nor move the real
// one away without a memo line.

#include "fendral/core/ApoioFendral.h"
#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/TnReconstrucao.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/MatarProcesso.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>

using namespace tn::fendral;

namespace {

constexpr int kLinhas = 100000;
const QString kReconstruir = QStringLiteral("&Reconstruir ou restaurar");

struct SemOutrasConexoes : TnConexoesBanco {
    int OutrasConexoes(const QString&, const QString&, const QString&) override { return 0; }
};

void Reconstruir(tnt::HostGravador& host, const QString& banco) {
    TnExecutorCapturando executor;
    SemOutrasConexoes conexoes;
    TnEstado estado;
    TnReconstrucao(host, executor, tnt::Entradas(banco), estado, conexoes)
        .Executar(TnBotaoReconstrucao::Reconstruir, kReconstruir);
}

// The child's part: one rebuild of the database the parent names.
TEST(ReconstrucaoFilho, RebuildsWhatTheParentNames) {
    const QString banco = qEnvironmentVariable("TNT_RECONSTRUCAO_BANCO");
    if (banco.isEmpty()) {
        GTEST_SKIP() << "run only as the child of the kill tests";
    }
    tnt::HostGravador host;
    Reconstruir(host, banco);
    EXPECT_EQ(host.erros, QStringList()) << host.Tudo().toStdString();
}

class ReconstrucaoMorta : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(tnt::FirebirdDisponivel(), "gbak, gfix and isql-fb are needed");
        QString erro;
        ASSERT_TRUE(tnt::CriarBancoClientes(FBanco, kLinhas, &erro)) << erro.toStdString();
    }

    // Runs the rebuild in a child and kills it (with its gbak) once quando()
    // holds.
    bool MatarQuando(const std::function<bool(qint64)>& quando, const QString& pararApos = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TNT_RECONSTRUCAO_BANCO"), FBanco);
        env.insert(QStringLiteral("XDG_STATE_HOME"), FPasta.Arquivo(QStringLiteral("estado")));
        if (!pararApos.isEmpty()) {
            env.insert(QStringLiteral("TN_TROCA_PARAR_APOS"), pararApos);
        }
        QString saida;
        const bool chegou = tnt::MatarQuando(
            QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
            {QStringLiteral("--gtest_filter=ReconstrucaoFilho.*")}, env, quando, &saida);
        EXPECT_TRUE(chegou) << "the rebuild ended before the moment to kill it: "
                            << saida.toStdString();
        return chegou;
    }

    QString Em(const char* nome) const { return FPasta.Arquivo(QString::fromLatin1(nome)); }

    tnt::PastaTemporaria FPasta;
    QString FBanco = FPasta.Arquivo(QStringLiteral("x.fdb"));
};

TEST_F(ReconstrucaoMorta, KillDuringTheRestoreThenASecondRebuild) {
    const QString novo = FBanco + QStringLiteral(".restaurando");
    ASSERT_TRUE(MatarQuando([&](qint64) { return QFileInfo(novo).size() > 1024 * 1024; }));
    // The real database never left its name; only the new file is partial.
    EXPECT_EQ(tnt::ContarClientes(FBanco), kLinhas);
    EXPECT_FALSE(QFileInfo::exists(Em("xVELHO.fdb")));

    tnt::HostGravador host;
    Reconstruir(host, FBanco);
    EXPECT_EQ(host.erros, QStringList());
    EXPECT_FALSE(host.memo.filter(QStringLiteral("a troca foi desfeita")).isEmpty())
        << host.Tudo().toStdString();
    EXPECT_EQ(tnt::ContarClientes(FBanco), kLinhas);
    EXPECT_EQ(tnt::ContarClientes(Em("xVELHO.fdb")), kLinhas);
    EXPECT_FALSE(QFileInfo::exists(novo));
    EXPECT_FALSE(QFileInfo::exists(FBanco + QStringLiteral(".troca")));
}

// Killed right after the swap's steps: the second press finishes the first
// swap (the new file was complete), tells where the old one is, and keeps it
// when its own swap needs the …VELHO name.
TEST_F(ReconstrucaoMorta, KillBetweenTheStepsThenASecondRebuild) {
    for (const char* etapa : {"validada", "antiga-guardada", "trocada"}) {
        SCOPED_TRACE(etapa);
        for (const QString& f : QDir(FPasta.Caminho()).entryList({QStringLiteral("xVELHO*")})) {
            QFile::remove(FPasta.Arquivo(f));
        }
        ASSERT_TRUE(MatarQuando(tnt::ProcessoParado, QString::fromLatin1(etapa)));

        tnt::HostGravador host;
        Reconstruir(host, FBanco);
        EXPECT_EQ(host.erros, QStringList());
        const QStringList concluida = host.memo.filter(QStringLiteral("a troca foi concluída"));
        ASSERT_EQ(concluida.size(), 1) << host.Tudo().toStdString();
        EXPECT_TRUE(concluida[0].contains(QStringLiteral("mantida em ") + Em("xVELHO.fdb")));
        EXPECT_EQ(
            host.memo.filter(QStringLiteral("Arquivo anterior movido para: ") + Em("xVELHO_1.fdb"))
                .size(),
            1)
            << host.Tudo().toStdString();
        EXPECT_EQ(tnt::ContarClientes(FBanco), kLinhas);
        EXPECT_EQ(tnt::ContarClientes(Em("xVELHO.fdb")), kLinhas);
        EXPECT_EQ(tnt::ContarClientes(Em("xVELHO_1.fdb")), kLinhas);
        EXPECT_FALSE(QFileInfo::exists(FBanco + QStringLiteral(".restaurando")));
    }
}

} // namespace
