#pragma once
// The places a job's archives live in, as retention sees them: every
// destination folder (the first one and every copy folder) and every server
// the job delivers to. Each place has a key that another job naming the same
// place gets too (the folder's real path; the server, user and folder), so
// that jobs sharing a place can be told apart there.
//
// A delivery target is added here in one entry: its key from the job's
// fields, and how to open it.

#include "tornivo/core/retencao/TnPastaRetencao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tn::tornivo {

struct TnLugarRetencao {
    QString Chave;
    std::function<std::unique_ptr<TnPastaRetencao>()> Abrir;
};

// In the order the run delivers; one entry per distinct key.
QList<TnLugarRetencao> LugaresRetencao(const TnTrabalho& trabalho);

} // namespace tn::tornivo
