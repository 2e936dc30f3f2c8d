#pragma once
// The ZIP packing step: every archive name of the plan becomes one ZIP file
// in the first destination, split into segments above 1 GiB and encrypted
// with the run's password when there is one. What cannot be packed becomes
// a line of the run's error text; the step never ends the run.
//
// The component (FAbZipperBackup) is made on first use and kept for the
// life of this object, which the window keeps for its own life.

#include "tornivo/core/etapa/TBackupFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace tn::zip {
class TnEscritorZip;
} // namespace tn::zip

namespace tn::tornivo {

class TnExecucao;

class TnZipBackup {
public:
    static constexpr quint64 kLimiteSegmento = quint64{1} << 30;

    TnZipBackup();
    ~TnZipBackup();
    TnZipBackup(const TnZipBackup&) = delete;
    TnZipBackup& operator=(const TnZipBackup&) = delete;

    void CompactarZip(TnExecucao& execucao, TnPlanoBackup& plano);

    // Tests split at a smaller size than a real run does.
    void DefinirLimiteSegmento(quint64 bytes) { FLimite = bytes; }

    // The exclusion memo as the file search takes it: its lines, each
    // followed by ";".
    static QString TextoExclusao(const QString& memoExclusao);

private:
    void ProgressoZip(TnExecucao& execucao, int percentual, bool& abortar);
    void ItemProgressoZip(TnExecucao& execucao, const std::string& nomeGuardado, bool& abortar);
    void NovoVolumeZip(TnExecucao& execucao, const std::string& nome);
    void PreencherArquivo(TnExecucao& execucao, const TBackupFile& grupo, const QString& nome,
                          const QString& exclusao);

    std::unique_ptr<zip::TnEscritorZip> FAbZipperBackup;
    quint64 FLimite = kLimiteSegmento;
    qint64 FUltimoItemMs = -1;
};

} // namespace tn::tornivo
