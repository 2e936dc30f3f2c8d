#pragma once
// The proof that a fresh dump gives the database back ("Testar
// restauração"): the dump is restored into a scratch database in a private
// temporary folder inside the first destination folder (the same disk as
// the archives, never beside the live database), the scratch database is
// validated with gfix -v -full -n, and the records of each table are counted
// and compared with what gbak's verbose report of the dump says it wrote.
// The scratch folder is removed afterwards, also when the proof fails; one
// left behind by a run that was killed is removed by the next proof.
//
// The restore's command comes from the caller (the dump room builds gbak's
// restore lines), so the proof runs the same restore the program runs
// elsewhere. The step reports through its context: "Testando restauração: "
// + the database on the status line, the outcome line on the status line as
// well. It writes no line of the error report itself: the caller decides.

#include "shared/processo/TnComando.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QString>

#include <functional>

namespace tn::tornivo {

// A dump to prove: the row it came from (its text without a password), the
// dump file and gbak's verbose report of it.
struct TnDumpProva {
    QString Base;
    QString Dump;
    QString Relatorio;
};

struct TnProvaDump {
    bool Testado = false;   // the proof ran to its end (not cancelled, dump present)
    bool Conferido = false; // restored, valid, and every count matched
    qint64 Tabelas = -1;
    qint64 Registros = -1; // records gbak wrote, per its report
    // "Backup testado: 10 tabelas, 1.234.567 registros, restauração conferida
    // em 00:00:41", or the failure's text (what differed, gbak's or gfix's
    // output).
    QString Linha;
};

// gbak restoring dump into the database file banco, its verbose report in
// relatorio.
using TnComandoRestauracao =
    std::function<TnComando(const QString& dump, const QString& banco, const QString& relatorio)>;

class TnProvaRestauracao {
public:
    explicit TnProvaRestauracao(TnComandoRestauracao comandoRestauracao)
        : FComandoRestauracao(std::move(comandoRestauracao)) {}

    // Blocks until the proof is done; call it off the window's thread.
    TnProvaDump Provar(const TnDumpProva& dump, TnContextoEtapa& contexto) const;

    // The outcome line of a proof that matched.
    static QString LinhaConferida(qint64 tabelas, qint64 registros, qint64 ms);

private:
    TnComandoRestauracao FComandoRestauracao;
};

} // namespace tn::tornivo
