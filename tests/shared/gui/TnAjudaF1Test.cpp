// F1 opens the program's help page through the desktop's opener in every
// window of both programs, whichever control has the focus and with any
// modifier; a missing page is reported in the window's own error box and
// nothing is started; only the window the key was pressed in answers.
#include "shared/gui/TnAjudaF1.h"

#include "fendral/gui/TnFrmVisual1.h"
#include "fendral/gui/TnfrmFirebirdConf.h"
#include "fixtures/TestEnv.h"
#include "shared/gui/AplicacaoTeste.h"
#include "shared/gui/CaixasGravador.h"
#include "shared/platform/Ajuda.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/Programa.h"
#include "tornivo/gui/JanelaTeste.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <ostream>

using namespace tn;

namespace {

// A window as a case opens it: the control the keys are pressed in, what its
// error box showed and what the window below it (if any) showed.
struct TnJanelaAberta {
    std::shared_ptr<QWidget> janela;
    QWidget* campo = nullptr;
    std::function<QStringList()> erros;
    std::function<QStringList()> errosAbaixo = [] { return QStringList(); };
};

struct TnCasoF1 {
    const char* nome;
    // The help page the window opens.
    const char* pagina;
    std::function<TnJanelaAberta(const tnt::PastaTemporaria&)> abrir;
};

void PrintTo(const TnCasoF1& caso, std::ostream* saida) {
    *saida << caso.nome;
}

// A window of no program with only the filter: the piece on its own.
TnJanelaAberta JanelaSimples(const tnt::PastaTemporaria&) {
    auto erros = std::make_shared<QStringList>();
    auto janela = std::make_shared<QWidget>();
    auto* campo = new QLineEdit(janela.get());
    new QVBoxLayout(janela.get());
    janela->layout()->addWidget(campo);
    new TnAjudaF1(janela.get(), QStringLiteral("Ajuda.htm"),
                  [erros](const QString& t) { *erros << t; });
    janela->show();
    return {janela, campo, [erros] { return *erros; }};
}

TnJanelaAberta AssistenteFendral(const tnt::PastaTemporaria&) {
    auto caixas = std::make_shared<tnt::CaixasGravador>();
    tn::fendral::TnDependencias d;
    d.caixas = caixas;
    auto janela = std::make_shared<tn::fendral::TnFrmVisual1>(QString(), d);
    janela->show();
    return {janela, janela->findChild<QLineEdit*>(QStringLiteral("nEditGDB")),
            [caixas] { return caixas->erros; }};
}

// The tuning window over the wizard: the wizard below must stay silent.
TnJanelaAberta AjusteFendral(const tnt::PastaTemporaria&) {
    auto caixas = std::make_shared<tnt::CaixasGravador>();
    tn::fendral::TnDependencias d;
    d.caixas = caixas;
    auto assistente = std::make_shared<tn::fendral::TnFrmVisual1>(QString(), d);
    assistente->show();
    // Owned by the wizard, as when the wizard opens it.
    auto* conf = new tn::fendral::TnfrmFirebirdConf(QStringLiteral("segredo"), assistente.get());
    auto erros = std::make_shared<QStringList>();
    conf->DefinirMostrarErro([erros](const QString& t) { *erros << t; });
    conf->show();
    return {assistente, conf->findChild<QLineEdit*>(QStringLiteral("nEditArquivo")),
            [erros] { return *erros; }, [caixas] { return caixas->erros; }};
}

TnJanelaAberta JanelaTornivo(const tnt::PastaTemporaria& pasta) {
    auto dialogos = std::make_shared<tnt::DialogosRoteiro>();
    std::shared_ptr<tn::tornivo::TnfrmBackup> janela =
        tnt::AbrirJanela({pasta.Arquivo(QStringLiteral("job.tnv"))}, dialogos);
    // What the start-up showed is not the key's.
    dialogos->Vistos.clear();
    return {janela, janela->MemoBackup, [dialogos] { return dialogos->Erros(); }};
}

const TnCasoF1 kCasos[] = {
    {"AWindowOfItsOwn", "Ajuda.html", JanelaSimples},
    {"FendralsWizard", "Fendral.html", AssistenteFendral},
    {"FendralsTuningWindowOverTheWizard", "Fendral.html", AjusteFendral},
    {"TornivosMainWindow", "Tornivo.html", JanelaTornivo},
};

const Qt::KeyboardModifiers kModificadores[] = {Qt::NoModifier, Qt::ShiftModifier,
                                                Qt::ControlModifier, Qt::AltModifier};
constexpr qsizetype kQuantosModificadores = static_cast<qsizetype>(std::size(kModificadores));

class F1Help : public ::testing::TestWithParam<TnCasoF1> {
protected:
    void SetUp() override {
        tnt::App();
        DefinirPastaPrograma(FPasta.Caminho());
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(programa + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
            return true;
        });
        DefinirArquivoAjuda(FPasta.Arquivo(QStringLiteral("ajuda")));
        FJanela = GetParam().abrir(FPasta);
        ASSERT_NE(FJanela.campo, nullptr);
    }
    void TearDown() override {
        FJanela = {};
        DefinirIniciadorDesacoplado({});
        DefinirArquivoAjuda(QString());
        DefinirPastaPrograma(QString());
    }
    QString CriarPagina() {
        return FPasta.Escrever(QStringLiteral("ajuda/") + QString::fromLatin1(GetParam().pagina),
                               "<html></html>");
    }

    tnt::PastaTemporaria FPasta;
    QStringList FInicios;
    TnJanelaAberta FJanela;
};

} // namespace

TEST_P(F1Help, F1WithAnyModifierOpensTheProgramsPage) {
    const QString esperado =
        QStringLiteral("xdg-open ") + QUrl::fromLocalFile(CriarPagina()).toString();
    QStringList esperados;
    for (Qt::KeyboardModifiers m : kModificadores) {
        QTest::keyClick(FJanela.campo, Qt::Key_F1, m);
        esperados << esperado;
        EXPECT_EQ(FInicios, esperados) << int(m);
    }
    EXPECT_TRUE(FJanela.erros().isEmpty());
    EXPECT_TRUE(FJanela.errosAbaixo().isEmpty());
    // Another key is the control's, not help's.
    QTest::keyClick(FJanela.campo, Qt::Key_F2);
    EXPECT_EQ(FInicios.size(), kQuantosModificadores);
}

TEST_P(F1Help, AMissingPageIsReportedInTheWindowsOwnBoxWithAnyModifier) {
    QStringList esperados;
    for (Qt::KeyboardModifiers m : kModificadores) {
        QTest::keyClick(FJanela.campo, Qt::Key_F1, m);
        esperados << QStringLiteral("Arquivo de ajuda não encontrado!");
        EXPECT_EQ(FJanela.erros(), esperados) << int(m);
    }
    EXPECT_TRUE(FInicios.isEmpty());
    // Only the window the key was pressed in answers.
    EXPECT_TRUE(FJanela.errosAbaixo().isEmpty());
    QTest::keyClick(FJanela.campo, Qt::Key_F2);
    EXPECT_EQ(FJanela.erros().size(), kQuantosModificadores);
}

TEST_P(F1Help, APageRemovedAfterItOpenedIsThenReportedMissing) {
    const QString pagina = CriarPagina();
    QTest::keyClick(FJanela.campo, Qt::Key_F1);
    ASSERT_EQ(FInicios.size(), 1);
    QFile::remove(pagina);
    QTest::keyClick(FJanela.campo, Qt::Key_F1);
    EXPECT_EQ(FInicios.size(), 1);
    EXPECT_EQ(FJanela.erros(), QStringList{QStringLiteral("Arquivo de ajuda não encontrado!")});
    EXPECT_TRUE(FJanela.errosAbaixo().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothProgramsWindows, F1Help, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<TnCasoF1>& info) {
                             return std::string(info.param.nome);
                         });
