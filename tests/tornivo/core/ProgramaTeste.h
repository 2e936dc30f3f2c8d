#pragma once
// The tornivo program itself as cron starts it (no display, the job file and
// "/auto"), for the tests that need real processes: two starts of one job, a
// run killed in the middle. Jobs are written as the settings file holds them.

#include "fixtures/TestEnv.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tnt {

struct SaidaPrograma {
    int codigo = -1; // -1: killed, or did not end in time
    QString erro;    // what it wrote on standard error
};

// Starts tornivo job /auto without a display; does not wait.
void IniciarTornivo(QProcess& processo, const QString& job);
SaidaPrograma EsperarTornivo(QProcess& processo, int segundos = 180);
SaidaPrograma RodarTornivo(const QString& job);

// A job file named nome in pasta: the window's keys as given (multi-line
// values joined by "\n") and one row section per database file.
QString EscreverTrabalho(const PastaTemporaria& pasta, const QString& nome,
                         const QList<QPair<QString, QString>>& campos,
                         const QStringList& bases = {});

// The archives (*.zip) of a folder, sorted, with their paths.
QStringList ZipsEm(const QString& pasta);

// Stored names of an archive that end in sufixo (".FBK").
QStringList EntradasComFim(const QString& zip, const QString& sufixo);

// The rows of CLIENTE in the dump stored as entrada in a ZIP archive,
// restored with gbak into a new file inside trabalho; -1 when the dump is
// missing or does not restore.
int ClientesNoDump(const QString& zip, const QString& entrada, const QString& trabalho);

} // namespace tnt
