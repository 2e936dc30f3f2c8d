// tornivo: the backup job editor and runner. With "auto" on the command line
// and no display (a scheduled run started by cron), the job runs without any
// window and the exit code tells the outcome; otherwise the window opens.

#include "shared/gui/ExibidorCaixa.h"
#include "shared/platform/LimiteArquivo.h"
#include "shared/programa/Mensagem.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TraducoesQt.h"
#include "tornivo/core/inicio/SemTela.h"
#include "tornivo/core/inicio/TnHostConsole.h"
#include "tornivo/core/inicio/TnInicio.h"
#include "tornivo/core/inicio/TnRegistroAgendado.h"
#include "tornivo/gui/TnDependencias.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

QStringList Argumentos(int argc, char** argv) {
    QStringList lista;
    for (int i = 0; i < argc; ++i) {
        lista.append(QString::fromLocal8Bit(argv[i]));
    }
    return lista;
}

QString CaminhoPrograma() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

int main(int argc, char** argv) {
    tn::LimiteArquivoComoErro();
    const QStringList argumentos = Argumentos(argc, argv);
    const tn::tornivo::TnInicio inicio =
        tn::tornivo::InterpretarArgumentos(argumentos, CaminhoPrograma());
    if (inicio.Uso) {
        std::fputs(tn::tornivo::TextoUso().toLocal8Bit().constData(), stdout);
        return 0;
    }

    if (!tn::HaTela()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tornivo"));
        if (!inicio.Automatico) {
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("Tornivo: não há tela para abrir a janela. Para executar "
                                        "o backup sem tela use: tornivo <arquivo.tnv> /auto")
                             .toLocal8Bit()
                             .constData());
            return tn::tornivo::SaidaErro;
        }
        // Started by the scheduled line, the run heads and closes its part
        // of the job's log and keeps that log bounded.
        tn::tornivo::TnRegistroAgendado registro(inicio.NomeArquivo, inicio.Restore);
        tn::tornivo::TnHostConsole host;
        const int codigo = tn::tornivo::ExecutarSemTela(inicio, host);
        registro.Finalizar(codigo);
        return codigo;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tornivo"));
    // Every text of the program is Portuguese whatever the machine's locale
    // (a server often runs in C or English): the buttons of its questions
    // ("Sim"/"Não") and its file picker must be too, or a question about a
    // failed backup offers answers in another language.
    tn::InstalarTraducoesQt(QLocale(QLocale::Portuguese, QLocale::Brazil));

    tn::tornivo::TnfrmBackup janela(argumentos, tn::tornivo::TnDependencias::Reais());
    // Shared code may show a message from the run's thread; the box is
    // opened on the window's thread and the caller waits for it.
    tn::ExibirMensagensEmCaixa(janela.Dialogos(), &janela);
    janela.show();
    app.exec();
    tn::DefinirExibidor({});
    // Nothing is reported through the exit code of the windowed program.
    return 0;
}
