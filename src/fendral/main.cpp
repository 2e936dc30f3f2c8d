// fendral: the repair wizard for one Firebird database at a time.
#include "fendral/gui/TnFrmVisual1.h"
#include "shared/gui/ExibidorCaixa.h"
#include "shared/gui/TnCaixasQt.h"
#include "shared/platform/LocaleFerramenta.h"
#include "shared/platform/SinaisEncerramento.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Tela.h"
#include "shared/programa/TraducoesQt.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUso =
    "Uso: fendral [banco.fdb]\n"
    "\n"
    "Abre o assistente de verificação e recuperação de um banco Firebird; com\n"
    "um banco na linha de comando, o assistente já começa com ele escolhido.\n"
    "Na janela, \"Configurar Firebird\" ajusta o firebird.conf do servidor.\n"
    "\n"
    "  -h, --help  mostra este texto e sai\n"
    "\n"
    "Códigos de saída: 0 janela fechada normalmente; 2 não há tela para abrir\n"
    "a janela (rode o Fendral numa sessão gráfica).\n"
    "\n"
    "Ajuda completa: tecla F1 na janela, ou a página ajuda/Fendral.html na\n"
    "pasta do programa; manual: man fendral\n";

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUso, stdout);
        return 0;
    }
    // Without a display Qt would stop with advice to reinstall; an
    // explicitly chosen platform (offscreen) is left to Qt.
    if (!tn::HaTela() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Fendral: não há tela para abrir a janela (nem DISPLAY nem "
                                    "WAYLAND_DISPLAY estão definidos). Rode o Fendral numa "
                                    "sessão gráfica.")
                         .toLocal8Bit()
                         .constData());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fendral"));
    QApplication::setApplicationDisplayName(QStringLiteral("Fendral"));
    // The in-use check and the tuning window open databases in this process.
    tn::GarantirLocaleUtf8();
    // The program speaks Portuguese whatever the machine's locale; so do
    // Qt's own texts in it.
    tn::InstalarTraducoesQt(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Shared helpers report through ExibirMensagem, also from the work
    // thread: an information box of its own, over no window.
    tn::TnCaixasQt caixasMensagem;
    tn::ExibirMensagensEmCaixa(caixasMensagem, nullptr);

    const QStringList argumentos = QApplication::arguments();
    tn::fendral::TnFrmVisual1 janela(argumentos.size() > 1 ? argumentos.at(1) : QString(),
                                     tn::fendral::TnDependencias::Reais());
    // A shutdown or Ctrl+C ends the program between steps, never inside one.
    tn::InstalarSinaisEncerramento(&janela, [&janela](int) { janela.PedirEncerramento(); });
    janela.show();
    const int codigo = QApplication::exec();
    tn::DefinirExibidor({});
    return codigo;
}
