#pragma once
// The error report of a run (the run's FErro): one line per failure, in the
// order the steps met them, separated by CR LF. A line may itself span lines
// (a tool's console output, a multi-line message); its lines use the same
// separator. The run shows the whole text at its end.
//
// A step that ends its work because the user cancelled writes its own line
// and may say so (RegistrarCancelamento), so that the run does not add its
// general "Backup cancelado pelo usuário." as well.
//
// Used on the run's thread only.

#include <QString>

namespace tn::tornivo {

class TnRelatorioErros {
public:
    // The line separator of every error text of the engine: CR LF.
    static QString Separador() { return QStringLiteral("\r\n"); }

    // Appends linha, with the separator when the report is not empty. An
    // empty linha still adds its separator: one line per failure.
    void Adicionar(const QString& linha);

    const QString& Texto() const { return FTexto; }
    bool Vazio() const { return FTexto.isEmpty(); }

    // The whole text replaced (the end of the run cleans 7-Zip's output).
    void Substituir(const QString& texto) { FTexto = texto; }
    // An empty report, with no cancel registered.
    void Limpar();

    void RegistrarCancelamento() { FCancelamentoRegistrado = true; }
    bool CancelamentoRegistrado() const { return FCancelamentoRegistrado; }

private:
    QString FTexto;
    bool FCancelamentoRegistrado = false;
};

} // namespace tn::tornivo
