#pragma once
// The destination lines of a run and the copies of its archives. Line 0 is
// where the dumps and archives are made (FDirDestino); every other line gets
// a copy of each archive. Lines are told apart by the folder they reach, not
// by their text: a line that reaches the first destination (written again,
// with "/./", through a link) or a folder an earlier line already got is
// skipped with a line in the report, since a copy onto the archive itself is
// no copy at all. Which copies were made is remembered, so that a local
// archive is only deleted once it lives on elsewhere.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

class TnDestinos {
public:
    // Every line that does not end in "/" gets one. An empty line after the
    // first stays empty and gets no copies (it would otherwise name the
    // root); an empty first line becomes "/".
    static QStringList NormalizarDestinos(const QStringList& linhas);

    explicit TnDestinos(QStringList linhasNormalizadas);

    const QStringList& Linhas() const { return FLinhas; }
    // Line 0, or an empty text when there are no lines.
    QString Primeiro() const;

    // Copies line 0 + name to every other line + name, for every name of
    // every group, line by line, showing "Copiando: " + target on the
    // host's status line and the lines done as progress. Each copy is a new
    // private file renamed into place (CopiarArquivoPrivado) and folders that
    // are missing are made private. Each failure adds
    // "Não Copiado: [" + i + "]" + target to the context's error report and
    // the other copies go on. Stops between two copies once the context's
    // cancel token is set.
    void CopiarDestinos(const TnPlanoBackup& plano, TnContextoEtapa& contexto);

    // The retry after the user said Yes: every line i whose failure
    // anterior names (": [" + i + "]") gets every archive again. The user
    // asked for it after the run, so an earlier cancel does not stop it.
    void RepetirCopias(const QString& anterior, const TnPlanoBackup& plano,
                       TnContextoEtapa& contexto);

    // The archive has a good copy in every other line that was not skipped,
    // each one still a file of its own (not the local archive under another
    // path), and lives on somewhere: in at least one such copy, or, when
    // enviadoFora, in the upload or mailing the caller saw succeed.
    bool Entregue(const QString& nome, bool enviadoFora) const;
    // This run made a good copy of the archive in line i.
    bool Copiado(int i, const QString& nome) const;
    // The copy in line i turned out bad (it did not read back) and is gone.
    void Desfazer(int i, const QString& nome);

private:
    void CopiarLinha(int i, const TnPlanoBackup& plano, TnContextoEtapa& contexto,
                     bool atenderCancelamento);
    // True (and the report told why) when line i reaches the first
    // destination or the folder of an earlier line.
    bool Repetida(int i, TnContextoEtapa& contexto);

    QStringList FLinhas;
    // "i/name" of every copy made.
    QSet<QString> FFeitas;
    // Lines found to reach a folder another line reaches.
    QSet<int> FRepetidas;
};

// Every archive name of the plan, group by group, in order.
QStringList NomesDoPlano(const TnPlanoBackup& plano);

} // namespace tn::tornivo
