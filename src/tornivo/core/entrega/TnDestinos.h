#pragma once
// The destination lines of a run and the copies of its archives. Line 0 is
// where the dumps and archives are made (FDirDestino); every other line gets
// a copy of each archive. Which copies were made is remembered, so that a
// local archive is only deleted once it lives on elsewhere.

#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TBackupFile.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

namespace tn::tornivo {

class TnDestinos {
public:
    // Every line that does not end in "/" gets one; an empty line becomes
    // "/", as the job's author wrote nothing but a line.
    static QStringList NormalizarDestinos(const QStringList& linhas);

    explicit TnDestinos(QStringList linhasNormalizadas);

    const QStringList& Linhas() const { return FLinhas; }
    // Line 0, or an empty text when there are no lines.
    QString Primeiro() const;

    // Copies FDirDestino + name to every other line + name, for every name
    // of every group, line by line; each failure appends "Não Copiado: [" +
    // i + "]" + target to erro and the other copies go on. Stops between two
    // copies once cancelar is set.
    void CopiarDestinos(const TnPlanoBackup& plano, QString& erro, TnHostExecucao& host,
                        const std::atomic<bool>* cancelar);

    // The retry after the user said Yes: every line i whose failure
    // anterior names (": [" + i + "]") gets every archive again.
    void RepetirCopias(const QString& anterior, const TnPlanoBackup& plano, QString& erro,
                       TnHostExecucao& host, const std::atomic<bool>* cancelar);

    // The archive has a good copy in every other line.
    bool Entregue(const QString& nome) const;

private:
    void CopiarLinha(int i, const TnPlanoBackup& plano, QString& erro, TnHostExecucao& host,
                     const std::atomic<bool>* cancelar);

    QStringList FLinhas;
    // "i/name" of every copy made.
    QSet<QString> FFeitas;
};

// Every archive name of the plan, group by group, in order.
QStringList NomesDoPlano(const TnPlanoBackup& plano);

} // namespace tn::tornivo
