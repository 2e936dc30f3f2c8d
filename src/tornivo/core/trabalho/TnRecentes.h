#pragma once
// The job files the user opened or saved last, newest first, for the
// window's "Abertos recentemente" menu and for retention, which leaves the
// archives of those other jobs alone. Kept in the user's own settings
// folder (tornivo/recentes beside the user's default job), private like it.

#include <QString>
#include <QStringList>

namespace tn::tornivo {

// At most this many are kept.
inline constexpr int MaximoRecentes = 8;

// The list as stored; files that no longer exist are left out.
QStringList ArquivosRecentes();

// Puts arquivo first (once) and stores the list. A list that cannot be
// written is only a lost convenience: nothing is raised.
void LembrarRecente(const QString& arquivo);

} // namespace tn::tornivo
