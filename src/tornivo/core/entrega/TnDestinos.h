#pragma once
// The destination lines of a run and the copies of its archives. Line 0 is
// where the dumps and archives are made (FDirDestino); every other line gets
// a copy of each archive. Which copies were made is remembered, so that a
// local archive is only deleted once it lives on elsewhere.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QSet>
#include <QString>
#include <QStringList>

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

    // Copies line 0 + name to every other line + name, for every name of
    // every group, line by line, showing "Copiando: " + target on the
    // host's status line and the lines done as progress; each failure adds
    // "Não Copiado: [" + i + "]" + target to the context's error report and
    // the other copies go on. Stops between two copies once the context's
    // cancel token is set.
    void CopiarDestinos(const TnPlanoBackup& plano, TnContextoEtapa& contexto);

    // The retry after the user said Yes: every line i whose failure
    // anterior names (": [" + i + "]") gets every archive again. The user
    // asked for it after the run, so an earlier cancel does not stop it.
    void RepetirCopias(const QString& anterior, const TnPlanoBackup& plano,
                       TnContextoEtapa& contexto);

    // The archive has a good copy in every other line.
    bool Entregue(const QString& nome) const;

private:
    void CopiarLinha(int i, const TnPlanoBackup& plano, TnContextoEtapa& contexto,
                     bool atenderCancelamento);

    QStringList FLinhas;
    // "i/name" of every copy made.
    QSet<QString> FFeitas;
};

// Every archive name of the plan, group by group, in order.
QStringList NomesDoPlano(const TnPlanoBackup& plano);

} // namespace tn::tornivo
