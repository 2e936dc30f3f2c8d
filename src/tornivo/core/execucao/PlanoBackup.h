#pragma once
// The archives a run is to make: its plan, and what killed runs of the
// same job left behind under those archives' names.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// Group 0 takes the run's dumps; then the groups of the job's source lines
// (linhas), every archive named carimbo + the group's prefix + extensao.
// A group name with "/" is a note of the run that tells the archive's name.
void MontarPlano(TnPlanoBackup& plano, const QStringList& dumps, const QStringList& linhas,
                 const QString& carimbo, const QString& extensao, TnContextoEtapa& contexto);

// What a killed run of this job was still writing (an archive, a volume, a
// copy) waits under a temporary name in the destination lines; each one
// removed is a note of the run. The names of earlier runs differ from this
// run's only by their stamp.
void RemoverTemporariosDoPlano(const TnPlanoBackup& plano, const QStringList& linhasDestino,
                               bool usar7Zip, TnContextoEtapa& contexto);

} // namespace tn::tornivo
