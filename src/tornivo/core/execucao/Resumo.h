#pragma once
// The summary line of a finished run: how much the archives in the first
// destination hold and how long the run took.

#include "tornivo/core/etapa/TBackupFile.h"

#include <QLocale>
#include <QString>

namespace tn::tornivo {

// Whole kilobytes of every archive of the plan in dirDestino: each file's
// size divided by 1024 with the remainder dropped (a missing file counts
// 0), added up.
double KbDoPlano(const TnPlanoBackup& plano, const QString& dirDestino);

// "Backup Finalizado! Com %f kb Em %s": the total with two decimals and the
// locale's decimal separator, then the elapsed-time text.
QString TextoResumo(double kb, const QString& tempo, const QLocale& local = QLocale());

} // namespace tn::tornivo
