#pragma once
// Archives read back from the disk they were written to, so that a backup
// is not trusted as written: after packing, every archive in the first
// destination; after the copies, every copy in each other destination. A
// ZIP set is read by our own reader against the CRCs it was written with; a
// 7z archive is tested by 7-Zip itself ("7zz t"), its password on standard
// input. A copy that does not read back is removed, and the line says so as
// a failed copy ("Não Copiado: [i]..."), which the retry of copies offers
// again.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "zip/TnIndiceZip.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tn::tornivo {

class TnConferenciaArquivos {
public:
    // The writer's index of the archive of this file name, when this run
    // made it; null otherwise (the archive is then read without it).
    using IndiceDe = std::function<std::shared_ptr<const zip::TnIndiceZip>(const QString& nome)>;

    // programa7Zip: the 7-Zip program, for .7z archives; empty when the job
    // packs ZIP.
    explicit TnConferenciaArquivos(QString programa7Zip = {}, IndiceDe indice = {})
        : FPrograma7Zip(std::move(programa7Zip)), FIndice(std::move(indice)) {}

    // Empty when the archive (a .zip with its segments beside it, or a .7z)
    // reads back whole; else why not, in Portuguese.
    QString Conferir(const QString& arquivo, const QString& senha,
                     const std::atomic<bool>* cancelar = nullptr) const;

    // Every archive of the plan in the first destination; one line
    // "Conferência: " + path + ": " + reason per archive that does not read
    // back. Gives the names of those archives (a set by its first name).
    QStringList ConferirPacote(const TnPlanoBackup& plano, TnContextoEtapa& contexto) const;

    // A copy that did not read back: its line and the names of its set.
    struct TnCopiaRuim {
        int Linha = 0;
        QStringList Nomes;
    };
    // Every copy this run made (copiado(i, name)) of each archive set into
    // the other destination lines; the sets that do not read back are
    // removed from that line, reported, and given back so that they no
    // longer count as copied.
    QList<TnCopiaRuim> ConferirCopias(const TnPlanoBackup& plano, const QStringList& linhas,
                                      const std::function<bool(int, const QString&)>& copiado,
                                      TnContextoEtapa& contexto) const;

private:
    QString FPrograma7Zip;
    IndiceDe FIndice;
};

} // namespace tn::tornivo
