/*
 * Lists and deletes the files of an SFTP folder over one session, opened by the first call that
 * needs it and then kept. Listar notes the names it returns in FListados and Remover accepts no
 * others, so a listing must succeed before anything can be removed.
 */
#include "tornivo/core/retencao/TnPastaRetencaoSFTP.h"

#include "shared/programa/TnErro.h"

namespace tn::tornivo {

TnPastaRetencaoSFTP::TnPastaRetencaoSFTP(TnConfigSFTP config) : FConfig(std::move(config)) {}

TnPastaRetencaoSFTP::~TnPastaRetencaoSFTP() = default;

QString TnPastaRetencaoSFTP::Descricao() const {
    try {
        // A temporary client is made just for its text, apart from the session; when the settings
        // do not allow one, the raw fields name the place.
        return QStringLiteral("SFTP ") + ClienteSFTP(FConfig).Descricao();
    } catch (const TnErro&) {
        return QStringLiteral("SFTP ") + FConfig.Host + QLatin1Char('/') + FConfig.Diretorio;
    }
}

bool TnPastaRetencaoSFTP::Sessao(QString& erro) {
    try {
        if (!FCliente) {
            auto cliente = std::make_unique<TnClienteSFTP>(ClienteSFTP(FConfig));
            cliente->Conectar();
            // Kept only once connected, so a failed attempt is tried again at the next call.
            FCliente = std::move(cliente);
        }
        return true;
    } catch (const TnErro& e) {
        erro = QStringLiteral("SFTP: ") + e.Mensagem();
        return false;
    }
}

bool TnPastaRetencaoSFTP::Listar(QList<TnItemRetencao>& itens, QString& erro) {
    itens.clear();
    // Cleared before connecting, so that a failed listing leaves no names from an earlier one open
    // to removal.
    FListados.clear();
    if (!Sessao(erro)) {
        return false;
    }
    try {
        for (const TnItemListagem& item : FCliente->Listar()) {
            if (!item.Arquivo) {
                continue;
            }
            itens.append(
                TnItemRetencao{item.Nome, item.Tamanho, item.Modificado, item.Dono, false});
            FListados.insert(item.Nome);
        }
        return true;
    } catch (const TnErro& e) {
        itens.clear();
        erro = QStringLiteral("SFTP: ") + e.Mensagem();
        return false;
    }
}

bool TnPastaRetencaoSFTP::Remover(const QString& nome, QString& erro) {
    if (!FListados.contains(nome)) {
        erro = QStringLiteral("SFTP: ") + nome + QStringLiteral(" não está na listagem da pasta");
        return false;
    }
    if (!Sessao(erro)) {
        return false;
    }
    try {
        FCliente->Apagar(nome);
        // Forgotten only after the deletion succeeded: a failed one can be retried, a second one
        // is refused.
        FListados.remove(nome);
        return true;
    } catch (const TnErro& e) {
        erro = QStringLiteral("SFTP: ") + nome + QLatin1Char(' ') + e.Mensagem();
        return false;
    }
}

} // namespace tn::tornivo
