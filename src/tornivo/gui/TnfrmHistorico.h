#pragma once
// The "Histórico" window: the job's runs, newest first, one row each (when,
// how started, outcome, dumps proved, archives, errors), and the details of
// the row chosen: each dump with its proof, each archive with its size,
// SHA-256 and where it reached, and the error lines.

#include "tornivo/core/historico/TnRegistroExecucao.h"

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class QTableWidget;

namespace tn::tornivo {

class TnfrmHistorico : public QDialog {
public:
    TnfrmHistorico(QList<TnRegistroExecucao> registros, QWidget* pai = nullptr);

    QTableWidget* TabelaExecucoes;
    QPlainTextEdit* MemoDetalhes;

    // The details text of one run, as the window shows it.
    static QString Detalhes(const TnRegistroExecucao& r);

private:
    void MostrarDetalhes();

    QList<TnRegistroExecucao> FRegistros; // newest first
};

} // namespace tn::tornivo
