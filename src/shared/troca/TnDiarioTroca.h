#pragma once
// The journal of one database swap: a new database file is written beside
// the live one under a temporary name, checked, and only then renamed into
// the live one's place, the old file kept under its own name (or deleted
// once the new one is in place). The journal lies beside the database
// ("<base>.troca") and records each step on the disk before the step is
// taken, so that after a kill at any moment the next start of either
// program can finish or undo the swap (TnRecuperacaoTroca). While the
// swapping process lives it holds the journal's lock: a second swap of the
// same database is refused, and nobody undoes a swap still in progress.
//
// A private index of the user's pending journals lets a start find them
// without knowing any job.

#include "shared/platform/TnArquivoTravado.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tn {

struct TnDadosTroca {
    QString Programa; // who swaps, for the texts: "Tornivo", "Fendral"
    QString Base;     // the database file under its own name
    QString Novo;     // where the new file is written until it is complete
    // Where the file that was under Base is kept once the new one replaces
    // it; empty when there was none.
    QString Antiga;
    // The kept file goes once the new one is in place.
    bool ApagarAntiga = false;
    // How gfix reaches the database to give it back to its users (a path or
    // server/port:path), and as whom; the password is never written down.
    QString Conexao;
    QString Usuario;
};

enum class TnEtapaTroca {
    Desligando,     // the database is being (or has been) shut to its users
    Gravando,       // the new file is being written at Novo
    Validada,       // the new file is complete, checked and on the disk
    AntigaGuardada, // the file under Base has been renamed to Antiga
    Trocada,        // the new file has been renamed to Base
};

struct TnEstadoTroca {
    TnDadosTroca Dados;
    QList<TnEtapaTroca> Etapas;
    bool Chegou(TnEtapaTroca etapa) const { return Etapas.contains(etapa); }
};

class TnDiarioTroca {
public:
    // The journal of a database; the temporary name of its new file.
    static QString CaminhoDiario(const QString& base);
    static QString CaminhoNovo(const QString& base);

    // Starts the journal of a swap. Raises tn::TnErro when a swap of that
    // database is already pending (its journal exists) or the journal cannot
    // be written; nothing has been touched then.
    explicit TnDiarioTroca(const TnDadosTroca& dados);
    // A journal found by the start, to go on with.
    TnDiarioTroca(std::unique_ptr<TnArquivoTravado> arquivo, TnDadosTroca dados);
    // A journal that was not ended stays for the next start.
    ~TnDiarioTroca();
    TnDiarioTroca(const TnDiarioTroca&) = delete;
    TnDiarioTroca& operator=(const TnDiarioTroca&) = delete;

    // Records that the step is about to be taken (or has been); raises
    // tn::TnErro when the journal cannot be written, so nothing is done
    // that the journal does not know of.
    void Registrar(TnEtapaTroca etapa);
    // The swap is over, done or undone: the journal and its index entry go.
    void Encerrar();

    const TnDadosTroca& Dados() const { return FDados; }

    // The journal's text read back; empty when it is not one.
    static std::optional<TnEstadoTroca> Interpretar(const QByteArray& texto);

private:
    std::unique_ptr<TnArquivoTravado> FArquivo;
    TnDadosTroca FDados;
};

// The folder of the index: $XDG_STATE_HOME (or ~/.local/state) +
// "/mirvane/trocas/".
QString PastaTrocasPendentes();
// The journals the index names, oldest first.
QStringList DiariosPendentes();

} // namespace tn
