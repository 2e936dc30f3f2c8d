/*
 * Runs the program under test as a child process and handles the files around it: a job is written
 * as text, the process is started and waited for, and the archives it leaves are listed. Starting
 * and waiting are separate calls, so a test can act on the process in between; RodarTornivo joins
 * them for the plain case. Rows in a dump are counted after unzip and gbak have unpacked and
 * restored it.
 */
#include "tornivo/core/ProgramaTeste.h"

#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QUuid>

namespace tnt {

void IniciarTornivo(QProcess& processo, const QString& job) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variables leave a copy of the environment, so the test process keeps its own.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    processo.setProcessEnvironment(env);
    // Reads from standard input end at once, so the child cannot hang waiting for typed text.
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.start(QStringLiteral(TN_TORNIVO_EXE), {job, QStringLiteral("/auto")});
    processo.waitForStarted();
}

SaidaPrograma EsperarTornivo(QProcess& processo, int segundos) {
    SaidaPrograma s;
    // Seconds become milliseconds: 180 gives 180000. After a kill the second wait lets the process
    // really end; codigo then keeps its -1, as it does after a crash.
    if (!processo.waitForFinished(segundos * 1000)) {
        processo.kill();
        processo.waitForFinished();
    } else if (processo.exitStatus() == QProcess::NormalExit) {
        s.codigo = processo.exitCode();
    }
    s.erro = QString::fromUtf8(processo.readAllStandardError());
    return s;
}

SaidaPrograma RodarTornivo(const QString& job) {
    QProcess p;
    IniciarTornivo(p, job);
    return EsperarTornivo(p);
}

QString EscreverTrabalho(const PastaTemporaria& pasta, const QString& nome,
                         const QList<QPair<QString, QString>>& campos, const QStringList& bases) {
    QString texto = QStringLiteral("[nfrmBackup]\r\n");
    for (const auto& [chave, valor] : campos) {
        QString v = valor;
        // A key and its value share one line, so a break is written as a token: "a\nb" becomes
        // a{#13#10}b.
        v.replace(QLatin1Char('\n'), QLatin1String("{#13#10}"));
        texto += chave + QLatin1Char('=') + v + QStringLiteral("\r\n");
    }
    for (qsizetype i = 0; i < bases.size(); ++i) {
        texto += QStringLiteral("[fb_%1]\r\nEditServidor=\r\nEditPorta=\r\nEditBase=%2\r\n"
                                "EditUser=SYSDBA\r\n")
                     .arg(i)
                     .arg(bases.at(i));
    }
    return pasta.Escrever(nome, texto.toUtf8());
}

QStringList ZipsEm(const QString& pasta) {
    QStringList r;
    for (const QString& n :
         QDir(pasta).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name)) {
        r << pasta + QLatin1Char('/') + n;
    }
    return r;
}

QStringList EntradasComFim(const QString& zip, const QString& sufixo) {
    QStringList r;
    for (const QString& n : NomesNoZip(zip)) {
        if (n.endsWith(sufixo, Qt::CaseInsensitive)) {
            r << n;
        }
    }
    return r;
}

int ClientesNoDump(const QString& zip, const QString& entrada, const QString& trabalho) {
    // A new folder for each call keeps repeated counts apart; gbak -c refuses to restore over an
    // existing file.
    const QString pasta =
        trabalho + QStringLiteral("/dump-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(pasta);
    const SaidaFerramenta u =
        RodarFerramenta(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zip,
                                                  entrada, QStringLiteral("-d"), pasta});
    if (u.codigo != 0) {
        return -1;
    }
    const QString restaurado = pasta + QStringLiteral("/restaurado.fdb");
    const SaidaFerramenta r =
        RodarFerramenta(tn::LocalizarPrograma(QStringLiteral("gbak")),
                        {QStringLiteral("-c"), pasta + QLatin1Char('/') + entrada, restaurado});
    const int n = r.codigo == 0 ? ContarClientes(restaurado) : -1;
    QDir(pasta).removeRecursively();
    return n;
}

} // namespace tnt
