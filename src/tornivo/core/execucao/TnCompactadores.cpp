/*
 * Lends a run its packer and later builds the read-back from what that choice left here. Limpar
 * comes first in a run, then Escolher, then Conferencia, which uses the program path Escolher
 * stored.
 */
#include "tornivo/core/execucao/TnCompactadores.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/pacote/TnZipBackup.h"

namespace tn::tornivo {

TnCompactadores::TnCompactadores() : FZip(std::make_unique<TnZipBackup>()) {}

// Defined here because the header only declares TnZipBackup, and unique_ptr needs the full type to
// delete it.
TnCompactadores::~TnCompactadores() = default;

void TnCompactadores::Limpar() {
    F7Zip.reset();
    FPrograma7Zip.clear();
}

TnCompactador& TnCompactadores::Escolher(const TnTrabalho& trabalho,
                                         const TnEtapasExecucao& etapas) {
    // Ends any earlier 7-Zip packer, so a reference from a previous call must no longer be used.
    F7Zip.reset();
    if (!trabalho.CheckBoxUsar7Zip) {
        FZip->DefinirExclusoes(trabalho.MemoExclusao);
        return *FZip;
    }
    const QString programa = etapas.Localizar7Zip();
    FPrograma7Zip = programa;
    if (programa.isEmpty()) {
        throw TnErro(Texto7ZipNaoEncontrado());
    }
    F7Zip = etapas.Compactador7Zip(programa, LinhasDoTexto(trabalho.MemoExclusao));
    return *F7Zip;
}

// The lambda reads FZip through this object, so the result must not be used after it is gone.
TnConferenciaArquivos TnCompactadores::Conferencia() const {
    return TnConferenciaArquivos(FPrograma7Zip,
                                 [this](const QString& nome) { return FZip->Indice(nome); });
}

} // namespace tn::tornivo
