/*
 * Turns the command line into a TnInicio: the job file to use, whether the run is unattended and
 * whether it restores. InterpretarArgumentos reads arguments by position, tests switches through
 * EhChave and PalavraChave, and asks ArquivoTrabalhoPadrao for a path when no file is named.
 */
#include "tornivo/core/inicio/TnInicio.h"

#include "tornivo/core/inicio/LogInicio.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>

namespace tn::tornivo {

// With no separator ultimo stays -1 and the whole argument is kept. For "C:\jobs\noite.auto.tnv"
// the last separator leaves "noite.auto.tnv", and cutting at the last dot gives "noite.auto".
QString PalavraChave(const QString& argumento) {
    qsizetype ultimo = -1;
    for (QLatin1Char sep : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')}) {
        ultimo = std::max(ultimo, argumento.lastIndexOf(sep));
    }
    QString nome = argumento.mid(ultimo + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0) {
        nome.truncate(ponto);
    }
    return nome;
}

bool EhChave(const QString& argumento, const QString& palavra) {
    return PalavraChave(argumento).endsWith(palavra, Qt::CaseInsensitive);
}

QString ArquivoConfiguracaoPadrao(const QString& programa) {
    const qsizetype barra = programa.lastIndexOf(QLatin1Char('/'));
    const qsizetype ponto = programa.lastIndexOf(QLatin1Char('.'));
    // A dot counts as an extension only after the last slash: /opt/v1.2/tornivo becomes
    // /opt/v1.2/tornivo.tnv, not /opt/v1.tnv. With neither dot nor slash both are -1 and the
    // suffix is appended.
    if (ponto > barra) {
        return programa.left(ponto) + QStringLiteral(".tnv");
    }
    return programa + QStringLiteral(".tnv");
}

QString ArquivoTrabalhoPadrao(const QString& programa) {
    const QString aoLado = ArquivoConfiguracaoPadrao(programa);
    const QFileInfo pasta(QFileInfo(programa).absolutePath());
    // The effective user decides, since that is the identity file access is checked against. Root
    // skips the folder test.
    if (::geteuid() == 0 || (pasta.isDir() && pasta.isWritable())) {
        return aoLado;
    }
    // QStandardPaths honours XDG_CONFIG_HOME and falls back to ~/.config.
    const QString configuracao =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The file name still follows the program's: /usr/bin/tornivo gives tornivo/tornivo.tnv under
    // the settings folder.
    return QDir(configuracao).filePath(QStringLiteral("tornivo/") + QFileInfo(aoLado).fileName());
}

QString TextoUso() {
    return QStringLiteral(
        "Uso: tornivo [arquivo.tnv] [/auto [/restore]]\n"
        "\n"
        "Sem /auto abre a janela do trabalho. Sem arquivo, o trabalho é tornivo.tnv\n"
        "na pasta do programa, ou ~/.config/tornivo/tornivo.tnv quando o usuário\n"
        "não pode gravar na pasta do programa.\n"
        "\n"
        "  /auto       executa o backup do trabalho sem perguntas, como o agendador\n"
        "              (também -auto, auto, ou um arquivo cujo nome termina em auto)\n"
        "  /restore    com /auto, restaura cada banco a partir do backup recém-feito\n"
        "  -h, --help  mostra este texto e sai\n"
        "\n"
        "Códigos de saída de uma execução com /auto:\n"
        "  0  backup concluído sem erros\n"
        "  1  backup concluído com erros (a lista vai para a saída de erros)\n"
        "  2  backup interrompido por um erro (nada ou só parte foi feita)\n"
        "\n"
        "Ajuda completa: tecla F1 na janela, ou a página ajuda/Tornivo.html na\n"
        "pasta do programa; manual: man tornivo\n");
}

TnInicio InterpretarArgumentos(const QStringList& argumentos, const QString& programa) {
    const auto arg = [&](qsizetype i) {
        // Positions past the end read as empty, so the code below needs no check on the argument
        // count.
        return i < argumentos.size() ? argumentos.at(i) : QString();
    };
    const auto chave = [&](qsizetype i, const char* palavra) {
        return i < argumentos.size() && EhChave(argumentos.at(i), QLatin1String(palavra));
    };
    TnInicio inicio;
    // Help is looked for in argument 1 alone and must match exactly, case included. Returning here
    // leaves NomeArquivo empty, so callers must check Uso first.
    if (arg(1) == QLatin1String("--help") || arg(1) == QLatin1String("-h")) {
        inicio.Uso = true;
        return inicio;
    }
    inicio.NomeArquivo = arg(1).isEmpty() ? ArquivoTrabalhoPadrao(programa) : arg(1);
    inicio.Automatico = chave(1, "auto") || chave(2, "auto");
    // Restore requires the unattended switch. In "tornivo loja.tnv /auto /restore" argument 2
    // turns on the run and argument 3 the restore; "/restore" without "/auto" has no effect.
    inicio.Restore = inicio.Automatico && (chave(2, "restore") || chave(3, "restore"));
    qCDebug(LogInicio).noquote() << "argumentos:" << argumentos.mid(1).join(QLatin1Char(' '))
                                 << "- trabalho:" << inicio.NomeArquivo
                                 << "automático:" << inicio.Automatico
                                 << "restore:" << inicio.Restore;
    return inicio;
}

} // namespace tn::tornivo
