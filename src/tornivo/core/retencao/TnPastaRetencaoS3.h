#pragma once
// The S3 prefix of a job as a place retention lists and prunes: the objects
// directly under the prefix (ListObjectsV2 with "/" as delimiter, every
// page), removed one by one (DeleteObject).

#include "tornivo/core/entrega/EnviarS3.h"
#include "tornivo/core/retencao/TnPastaRetencao.h"

#include <memory>

namespace tn::tornivo {

class TnPastaRetencaoS3 : public TnPastaRetencao {
public:
    explicit TnPastaRetencaoS3(TnConfigS3 config);
    ~TnPastaRetencaoS3() override;

    QString Descricao() const override;
    bool Listar(QList<TnItemRetencao>& itens, QString& erro) override;
    bool Remover(const QString& nome, QString& erro) override;

private:
    // Made at the first call: a bad endpoint is then a message, not a throw.
    bool Cliente(QString& erro);

    TnConfigS3 FConfig;
    QString FPrefixo;
    std::unique_ptr<TnClienteS3> FCliente;
};

} // namespace tn::tornivo
