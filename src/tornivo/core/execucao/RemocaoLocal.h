#pragma once
// What a run deletes of its own in the first destination once it lives on
// elsewhere. What may be the only backup of something stays where it was
// made, and the report says so.

#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QStringList>

namespace tn::tornivo {

// The dumps went into the first archive: they go once every file of it is
// there and it is not among naoConferidos (the archives that did not read
// back). Otherwise each dump still there is a line of the report.
void ApagarDumps(const QStringList& dumps, const TnPlanoBackup& plano,
                 const QStringList& naoConferidos, TnContextoEtapa& contexto);

// "Deletar local": an archive of the plan leaves the first destination
// when entregas (nothing failed or was cancelled) and it has all its
// copies and, with enviadoFora, went out too. One named in naoComprovados
// (it failed its proof of restore) always stays. Every archive kept is a
// "Não Deletado: " line, added to the report and shown; false when there
// was any.
bool DeletarLocais(const TnPlanoBackup& plano, const TnDestinos& destinos,
                   const QStringList& naoComprovados, bool entregas, bool enviadoFora,
                   TnContextoEtapa& contexto);

} // namespace tn::tornivo
