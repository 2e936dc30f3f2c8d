// F1 in Fendral's two windows opens ajuda/Fendral.html through the desktop's
// opener, whichever control has the focus; a missing page is reported in
// the window's error box and nothing is started.
#include "fendral/gui/ApoioJanela.h"
#include "fendral/gui/TnfrmFirebirdConf.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/platform/Ajuda.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>

#include <memory>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// A key press as the window system delivers it to the focused control.
void Teclar(QWidget* alvo, Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    QKeyEvent evento(QEvent::KeyPress, tecla, mod);
    QApplication::sendEvent(alvo, &evento);
}

class FendralHelp : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(programa + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
            return true;
        });
        DefinirArquivoAjuda(FPasta.Arquivo(QStringLiteral("ajuda")));
    }
    void TearDown() override {
        DefinirIniciadorDesacoplado({});
        DefinirArquivoAjuda(QString());
    }
    QString CriarPagina() {
        return FPasta.Escrever(QStringLiteral("ajuda/Fendral.html"), "<html></html>");
    }
    std::unique_ptr<TnFrmVisual1> Assistente() {
        TnDependencias d;
        d.caixas = FCaixas;
        auto j = std::make_unique<TnFrmVisual1>(QString(), d);
        j->show();
        return j;
    }

    PastaTemporaria FPasta;
    QStringList FInicios;
    std::shared_ptr<CaixasGravador> FCaixas = std::make_shared<CaixasGravador>();
};

} // namespace

TEST_F(FendralHelp, F1InTheWizardOpensFendralsPageWithAnyModifier) {
    const QString pagina = CriarPagina();
    auto j = Assistente();
    auto* campo = Filho<QLineEdit>(*j, "nEditGDB");
    for (Qt::KeyboardModifiers m : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        Teclar(campo, Qt::Key_F1, m);
    }
    const QString esperado = QStringLiteral("xdg-open ") + QUrl::fromLocalFile(pagina).toString();
    EXPECT_EQ(FInicios, QStringList({esperado, esperado, esperado}));
    EXPECT_TRUE(FCaixas->erros.isEmpty());
    // The key went to help, not into the field.
    Teclar(campo, Qt::Key_F2);
    EXPECT_EQ(FInicios.size(), 3);
}

TEST_F(FendralHelp, MissingPageIsReportedInTheWizardsBox) {
    auto j = Assistente();
    Teclar(Filho<QLineEdit>(*j, "nEditgbak"), Qt::Key_F1);
    EXPECT_TRUE(FInicios.isEmpty());
    EXPECT_EQ(FCaixas->erros, QStringList{QStringLiteral("Arquivo de ajuda não encontrado!")});
}

TEST_F(FendralHelp, F1InTheTuningWindowOpensTheSamePage) {
    const QString pagina = CriarPagina();
    auto j = Assistente();
    TnfrmFirebirdConf conf(QStringLiteral("segredo"), j.get());
    QStringList erros;
    conf.DefinirMostrarErro([&erros](const QString& t) { erros << t; });
    conf.show();
    Teclar(conf.findChild<QLineEdit*>(QStringLiteral("nEditArquivo")), Qt::Key_F1);
    EXPECT_EQ(FInicios,
              QStringList{QStringLiteral("xdg-open ") + QUrl::fromLocalFile(pagina).toString()});
    EXPECT_TRUE(erros.isEmpty());
    // Only the window with the focus answers: the wizard below opens nothing more.
    EXPECT_TRUE(FCaixas->erros.isEmpty());

    QFile::remove(pagina);
    Teclar(conf.findChild<QLineEdit*>(QStringLiteral("nEditArquivo")), Qt::Key_F1);
    EXPECT_EQ(erros, QStringList{QStringLiteral("Arquivo de ajuda não encontrado!")});
}
