#pragma once
// The ZIP packer (TnCompactador): every archive name of the plan becomes one
// ZIP file in the context's FDirDestino, split into segments above 1 GiB
// (each segment's name appended to its group) and encrypted with the
// context's FPassword when there is one.
//
// Every source is searched with its mask in its folder and the subfolders,
// less the job's exclusions; a folder that is missing is a line
// "CompactarZip: <name> Dir: <folder> <reason>" and the archive is made from
// the rest. A file that cannot be read, or an archive that cannot be
// written, fails that archive: "CompactarZip: <name> <reason>", nothing of
// it is left, and the next archive is made. The cancel token is polled
// between files and while the writer works: the archive under way is
// removed, "CompactarZip: <name> Compactação cancelada." is its line (the
// cancel is registered in the report, so the run adds no line of its own)
// and no further archive is made. The status line shows "Arquivo: " + the
// stored name of the file being packed (at most some 25 times a second),
// the progress bar the percentage of the archive.
//
// The component (FAbZipperBackup) is made on first use and kept for the
// life of this object, which the run keeps for its own life.

#include "tornivo/core/pacote/TnCompactador.h"
#include "zip/TnIndiceZip.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace tn::zip {
class TnEscritorZip;
} // namespace tn::zip

namespace tn::tornivo {

class TnZipBackup : public TnCompactador {
public:
    static constexpr quint64 kLimiteSegmento = quint64{1} << 30;

    TnZipBackup();
    ~TnZipBackup() override;
    TnZipBackup(const TnZipBackup&) = delete;
    TnZipBackup& operator=(const TnZipBackup&) = delete;

    void Compactar(TnPlanoBackup& plano, TnContextoEtapa& contexto) override {
        CompactarZip(plano, contexto);
    }
    void CompactarZip(TnPlanoBackup& plano, TnContextoEtapa& contexto);

    // The job's exclusion memo, one mask per line; kept for the next runs
    // until it is set again.
    void DefinirExclusoes(const QString& memoExclusao) { FExclusao = TextoExclusao(memoExclusao); }
    // Tests split at a smaller size than a real run does.
    void DefinirLimiteSegmento(quint64 bytes) { FLimite = bytes; }

    // The exclusion memo as the file search takes it: its lines, each
    // followed by ";".
    static QString TextoExclusao(const QString& memoExclusao);

    // Where the writer put the pieces of the large entries of an archive
    // the last CompactarZip made, by the archive's file name; null for any
    // other name. The read-back of that archive and of its copies uses it.
    std::shared_ptr<const zip::TnIndiceZip> Indice(const QString& nomeArquivo) const {
        return FIndices.value(nomeArquivo);
    }

private:
    void ProgressoZip(TnContextoEtapa& contexto, int percentual, bool& abortar);
    void ItemProgressoZip(TnContextoEtapa& contexto, const std::string& nomeGuardado,
                          bool& abortar);
    void MostrarItem(TnContextoEtapa& contexto, qint64 agora);
    void NovoVolumeZip(const std::string& nome);
    // False when the cancel came before every file was handed over.
    bool PreencherArquivo(TnContextoEtapa& contexto, const TBackupFile& grupo, const QString& nome);

    std::unique_ptr<zip::TnEscritorZip> FAbZipperBackup;
    QString FExclusao;
    quint64 FLimite = kLimiteSegmento;
    qint64 FUltimoItemMs = -1;
    // The file being packed when the status line was last left unchanged.
    QString FItemPendente;
    // The group whose archive is being written: its segments join it.
    TBackupFile* FBackupFileAtual = nullptr;
    QHash<QString, std::shared_ptr<const zip::TnIndiceZip>> FIndices;
};

} // namespace tn::tornivo
