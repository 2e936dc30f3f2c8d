/*
 * Lists and deletes the objects directly under an S3 prefix. Both operations get their client from
 * Cliente, which makes it once and keeps it, and both use names relative to FPrefixo: Listar cuts
 * it off each key and Remover puts it back.
 */
#include "tornivo/core/retencao/TnPastaRetencaoS3.h"

namespace tn::tornivo {

// FPrefixo is computed from FConfig, so FConfig must stay declared before it in the class.
TnPastaRetencaoS3::TnPastaRetencaoS3(TnConfigS3 config)
    : FConfig(std::move(config)), FPrefixo(PrefixoS3(FConfig.Prefixo)) {}

TnPastaRetencaoS3::~TnPastaRetencaoS3() = default;

QString TnPastaRetencaoS3::Descricao() const {
    return QStringLiteral("S3 ") + FConfig.Bucket + QLatin1Char('/') + FPrefixo;
}

bool TnPastaRetencaoS3::Cliente(QString& erro) {
    if (FCliente) {
        return true;
    }
    try {
        FCliente = std::make_unique<TnClienteS3>(FConfig.Conexao());
        return true;
    } catch (const TnErro& e) {
        erro = e.Mensagem();
        return false;
    }
}

bool TnPastaRetencaoS3::Listar(QList<TnItemRetencao>& itens, QString& erro) {
    if (!Cliente(erro)) {
        return false;
    }
    try {
        itens.clear();
        for (const TnObjetoS3& o : FCliente->Listar(FPrefixo)) {
            const QString nome = o.Chave.mid(FPrefixo.size());
            // An empty rest is an object named like the prefix itself. Under "bkp/", the key
            // "bkp/a/x.zip" leaves "a/x.zip", which lies deeper and is skipped.
            if (!o.Chave.startsWith(FPrefixo) || nome.isEmpty() ||
                nome.contains(QLatin1Char('/'))) {
                continue;
            }
            itens.append({nome, o.Tamanho, o.Modificado, {}, false});
        }
        return true;
    } catch (const TnErro& e) {
        erro = e.Mensagem();
        return false;
    }
}

bool TnPastaRetencaoS3::Remover(const QString& nome, QString& erro) {
    // Holds to the rule of Listar: an empty name would address the prefix's own key.
    if (nome.isEmpty() || nome.contains(QLatin1Char('/'))) {
        erro = QStringLiteral("Nome inválido: ") + nome;
        return false;
    }
    if (!Cliente(erro)) {
        return false;
    }
    try {
        FCliente->Apagar(FPrefixo + nome);
        return true;
    } catch (const TnErro& e) {
        erro = e.Mensagem();
        return false;
    }
}

} // namespace tn::tornivo
