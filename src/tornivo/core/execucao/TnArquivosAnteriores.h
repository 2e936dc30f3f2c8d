#pragma once
// Archives in the first destination left by an earlier run with the same
// stamp. A run replaces them instead of adding to them, but only once its own
// archive is complete: until then the earlier one waits beside it under
// another name, and it comes back when this run could not make its
// replacement (a failed or cancelled second run in the same minute must not
// cost the first run's good archive).

#include "tornivo/core/etapa/TBackupFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

class TnArquivosAnteriores {
public:
    TnArquivosAnteriores() = default;
    ~TnArquivosAnteriores();
    TnArquivosAnteriores(const TnArquivosAnteriores&) = delete;
    TnArquivosAnteriores& operator=(const TnArquivosAnteriores&) = delete;

    // Before packing, with the groups still all there: the archive named for
    // a group with sources is moved aside; the one named for a group left
    // empty is deleted, since nothing will be packed under its name.
    void Afastar(const TnPlanoBackup& plano, const QString& dirDestino);
    // Before the copies of a run whose archives are not complete: the archive
    // of the same name an earlier run left in each other destination line
    // (linhas, line 0 the first destination) waits under another name the
    // same way, so that the copy cannot replace it. A line that reaches the
    // first destination's own archive is left to the copy step, which skips
    // it.
    void AfastarCopias(const TnPlanoBackup& plano, const QStringList& linhas);
    // After packing: the earlier copy of every archive that now exists goes.
    void DescartarSubstituidos();
    // After packing that left an archive incomplete (a dump that failed, a
    // file the packer could not take): every earlier copy whose name was
    // taken again stays under its other name, since it may hold what the new
    // one lacks. Gives the names it kept.
    QStringList Manter();
    // At the end of the run: the earlier copy of every archive the run did
    // not make goes back under its own name.
    void Restaurar();

    // The name an earlier archive waits under while the run packs.
    static QString NomeAfastado(const QString& arquivo);

private:
    struct TAfastado {
        QString Arquivo;
        QString Afastado;
    };
    QList<TAfastado> FAfastados;
};

} // namespace tn::tornivo
