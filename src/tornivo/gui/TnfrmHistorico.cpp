/*
 * Turns a job's run records into a two-part dialog: a table with one summary row per run and,
 * below it, the full text of the selected run. The constructor reverses the records it receives
 * and fills the table from them, so row number and list index name the same run. Selecting a row
 * calls MostrarDetalhes, which looks the run up by that index and shows what Detalhes builds.
 * Detalhes is static and reads nothing but the record, so it also works without a window.
 */
#include "tornivo/gui/TnfrmHistorico.h"

#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tn::tornivo {

namespace {

// Converts to the machine's local time before formatting, so a moment held in UTC reads as
// wall-clock time. An invalid date gives an empty string.
QString DataHora(const QDateTime& d) {
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// NaoTestado leaves the switch and shares the final return, which also covers any value outside
// the listed cases.
QString TextoProva(const TnDumpHistorico& d) {
    switch (d.Prova) {
    case TnResultadoProva::Conferido:
        return QStringLiteral("restauração conferida");
    case TnResultadoProva::Falhou:
        return QStringLiteral("FALHOU no teste de restauração");
    case TnResultadoProva::NaoTestado:
        break;
    }
    return QStringLiteral("não testado");
}

// A negative size stands for unknown and prints "?"; zero is a real size and is formatted as one.
// The locale is fixed, so the decimal separator does not follow the machine's settings.
QString Tamanho(qint64 bytes) {
    return bytes < 0 ? QStringLiteral("?")
                     : QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(bytes);
}

} // namespace

// Collects the text as a list of lines and joins them once at the end. An empty string added
// before a block becomes the blank line that separates it from the previous one.
QString TnfrmHistorico::Detalhes(const TnRegistroExecucao& r) {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QStringList l;
    l << QStringLiteral("Início: ") + DataHora(r.Inicio) + QStringLiteral("   Fim: ") +
             DataHora(r.Fim);
    l << QStringLiteral("Iniciado: ") +
             (r.Automatico ? QStringLiteral("agendado") : QStringLiteral("na janela")) +
             QStringLiteral("   Código de saída: ") + QString::number(r.CodigoSaida) +
             QStringLiteral(" (") + r.TextoResultado() + QStringLiteral(")");
    for (const TnDumpHistorico& d : r.Dumps) {
        l << QString() << QStringLiteral("Base: ") + d.Base;
        l << QStringLiteral("  Backup: ") + d.Arquivo + QStringLiteral(" (") + Tamanho(d.Tamanho) +
                 QStringLiteral(")");
        // A negative record count leaves out the whole line, tables included; a count of zero is
        // still shown.
        if (d.Registros >= 0) {
            l << QStringLiteral("  %1 tabelas, %2 registros")
                     .arg(br.toString(d.Tabelas), br.toString(d.Registros));
        }
        l << QStringLiteral("  ") + TextoProva(d);
        // The replace works on a copy because the record is const. Each line break is followed by
        // two spaces so that continuation lines stay indented: "a\r\nb" comes out as "  a" and "
        // b" on separate lines.
        if (!d.Detalhe.isEmpty()) {
            l << QStringLiteral("  ") +
                     QString(d.Detalhe).replace(QStringLiteral("\r\n"), QStringLiteral("\n  "));
        }
    }
    for (const TnArquivoHistorico& a : r.Arquivos) {
        l << QString()
          << QStringLiteral("Arquivo: ") + a.Nome + QStringLiteral(" (") + Tamanho(a.Tamanho) +
                 QStringLiteral(")") +
                 (a.NaoComprovado ? QStringLiteral(" — backup não comprovado") : QString());
        l << QStringLiteral("  SHA-256: ") + a.Sha256;
        for (const QString& d : a.Destinos) {
            l << QStringLiteral("  em ") + d;
        }
        if (a.Ftp) {
            l << QStringLiteral("  enviado por FTP");
        }
        if (a.Sftp) {
            l << QStringLiteral("  enviado por SFTP");
        }
        if (a.S3) {
            l << QStringLiteral("  enviado ao S3");
        }
        if (a.Email) {
            l << QStringLiteral("  enviado por email");
        }
    }
    // Streaming a list into the list appends its entries one by one, so each error gets its own
    // line. The heading appears only when there is something under it; the two blocks below work
    // the same way.
    if (!r.Erros.isEmpty()) {
        l << QString() << QStringLiteral("Erros:") << r.Erros;
    }
    if (!r.Notas.isEmpty()) {
        l << QString() << QStringLiteral("Notas:") << r.Notas;
    }
    if (!r.Removidos.isEmpty()) {
        l << QString() << QStringLiteral("Backups antigos removidos:") << r.Removidos;
    }
    return l.join(QLatin1Char('\n'));
}

// Takes the list by value and moves it into FRegistros, so the dialog keeps its own copy for as
// long as it is open.
TnfrmHistorico::TnfrmHistorico(QList<TnRegistroExecucao> registros, QWidget* pai)
    : QDialog(pai), FRegistros(std::move(registros)) {
    setObjectName(QStringLiteral("TnfrmHistorico"));
    setWindowTitle(QStringLiteral("Histórico"));
    // Must come before the rows are filled: MostrarDetalhes uses the row number as an index into
    // this list. Sorting the table or reordering the list later would show the details of another
    // run.
    std::reverse(FRegistros.begin(), FRegistros.end());

    TabelaExecucoes = new QTableWidget(static_cast<int>(FRegistros.size()), 5);
    TabelaExecucoes->setObjectName(QStringLiteral("TabelaExecucoes"));
    TabelaExecucoes->setHorizontalHeaderLabels(
        {QStringLiteral("Início"), QStringLiteral("Modo"), QStringLiteral("Resultado"),
         QStringLiteral("Arquivos"), QStringLiteral("Erros")});
    TabelaExecucoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    TabelaExecucoes->setSelectionMode(QAbstractItemView::SingleSelection);
    TabelaExecucoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabelaExecucoes->verticalHeader()->hide();
    TabelaExecucoes->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < FRegistros.size(); ++i) {
        const TnRegistroExecucao& r = FRegistros[i];
        // One entry per column, in the order of the header labels above. The last column has room
        // for the first error only; the rest are read in the details.
        const QStringList colunas{DataHora(r.Inicio),
                                  r.Automatico ? QStringLiteral("agendado")
                                               : QStringLiteral("janela"),
                                  r.TextoResultado(), QString::number(r.Arquivos.size()),
                                  r.Erros.isEmpty() ? QString() : r.Erros.first()};
        for (int c = 0; c < colunas.size(); ++c) {
            // The table takes ownership of the item.
            TabelaExecucoes->setItem(i, c, new QTableWidgetItem(colunas[c]));
        }
    }
    TabelaExecucoes->resizeColumnsToContents();

    MemoDetalhes = new QPlainTextEdit;
    MemoDetalhes->setObjectName(QStringLiteral("MemoDetalhes"));
    MemoDetalhes->setReadOnly(true);
    MemoDetalhes->setLineWrapMode(QPlainTextEdit::NoWrap);

    // Table and memo were created without a parent; the splitter adopts them, and the layout gives
    // the splitter to the dialog, which then deletes them all.
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(TabelaExecucoes);
    divisor->addWidget(MemoDetalhes);
    auto* v = new QVBoxLayout(this);
    v->addWidget(divisor);
    resize(760, 520);

    // Connected before the first row is selected, since that selection is what fills the memo when
    // the dialog opens.
    connect(TabelaExecucoes, &QTableWidget::itemSelectionChanged, this,
            &TnfrmHistorico::MostrarDetalhes);
    if (!FRegistros.isEmpty()) {
        TabelaExecucoes->selectRow(0);
    } else {
        // With no rows there is no selection to trigger MostrarDetalhes, so the memo gets its text
        // directly.
        MemoDetalhes->setPlainText(QStringLiteral("Nenhum backup deste trabalho foi registrado."));
    }
}

void TnfrmHistorico::MostrarDetalhes() {
    // The current row is -1 when there is none; the memo then keeps the text it had.
    const int i = TabelaExecucoes->currentRow();
    if (i >= 0 && i < FRegistros.size()) {
        MemoDetalhes->setPlainText(Detalhes(FRegistros[i]));
    }
}

} // namespace tn::tornivo
