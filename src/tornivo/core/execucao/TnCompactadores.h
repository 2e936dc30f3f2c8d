#pragma once
// The packers a run may use and the read-back of what they made. The ZIP
// packer lives as long as this object (the run object's), so a second run
// reuses its component; the 7-Zip packer is made afresh over the machine's
// program for each run that chooses it.

#include "tornivo/core/conferencia/TnConferenciaArquivos.h"
#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/pacote/TnCompactador.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>

#include <memory>

namespace tn::tornivo {

class TnZipBackup;

class TnCompactadores {
public:
    TnCompactadores();
    ~TnCompactadores();
    TnCompactadores(const TnCompactadores&) = delete;
    TnCompactadores& operator=(const TnCompactadores&) = delete;

    TnZipBackup& Zip() { return *FZip; }
    // A new run: no 7-Zip packer and no 7-Zip program yet.
    void Limpar();
    // The packer the job chose (CheckBoxUsar7Zip), with its exclusion masks;
    // tn::TnErro when 7-Zip is asked for and this machine has none.
    TnCompactador& Escolher(const TnTrabalho& trabalho, const TnEtapasExecucao& etapas);
    // Reads back the archives of this run. The ZIP packer's index of what it
    // made lets the read-back inflate their large entries on every
    // processor.
    TnConferenciaArquivos Conferencia() const;

private:
    std::unique_ptr<TnZipBackup> FZip;
    std::unique_ptr<TnCompactador> F7Zip;
    QString FPrograma7Zip;
};

} // namespace tn::tornivo
