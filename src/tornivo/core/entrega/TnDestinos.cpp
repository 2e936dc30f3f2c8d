#include "tornivo/core/entrega/TnDestinos.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/texto/Texto.h"

#include <QDir>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

QString Chave(int i, const QString& nome) {
    return QString::number(i) + QLatin1Char('/') + nome;
}

} // namespace

QStringList TnDestinos::NormalizarDestinos(const QStringList& linhas) {
    QStringList r = linhas;
    for (QString& l : r) {
        if (!l.endsWith(QLatin1Char('/'))) {
            l += QLatin1Char('/');
        }
    }
    return r;
}

TnDestinos::TnDestinos(QStringList linhasNormalizadas) : FLinhas(std::move(linhasNormalizadas)) {}

QString TnDestinos::Primeiro() const {
    return FLinhas.isEmpty() ? QString() : FLinhas.constFirst();
}

QStringList NomesDoPlano(const TnPlanoBackup& plano) {
    QStringList nomes;
    for (const TBackupFile& g : plano) {
        nomes += g.FileBackup;
    }
    return nomes;
}

void TnDestinos::CopiarLinha(int i, const TnPlanoBackup& plano, TnContextoEtapa& contexto,
                             bool atenderCancelamento) {
    const QString origem = Primeiro();
    for (const QString& nome : NomesDoPlano(plano)) {
        if (atenderCancelamento && contexto.Cancelado()) {
            return;
        }
        const QString alvo = FLinhas.at(i) + nome;
        contexto.Host().Status(QStringLiteral("Copiando: ") + alvo);
        // The folder may be missing (a new disk, a new share folder); a
        // failure to make it shows as the failed copy.
        QDir().mkpath(QFileInfo(alvo).absolutePath());
        if (CopiarArquivo(origem + nome, alvo, false)) {
            FFeitas.insert(Chave(i, nome));
        } else {
            FFeitas.remove(Chave(i, nome));
            contexto.Erros().Adicionar(QStringLiteral("Não Copiado: [") + QString::number(i) +
                                       QLatin1Char(']') + alvo);
        }
    }
}

void TnDestinos::CopiarDestinos(const TnPlanoBackup& plano, TnContextoEtapa& contexto) {
    for (int i = 1; i < FLinhas.size(); ++i) {
        contexto.Host().Progresso(i - 1, FLinhas.size() - 1);
        CopiarLinha(i, plano, contexto, true);
    }
}

void TnDestinos::RepetirCopias(const QString& anterior, const TnPlanoBackup& plano,
                               TnContextoEtapa& contexto) {
    for (int i = 1; i < FLinhas.size(); ++i) {
        if (anterior.contains(QStringLiteral(": [") + QString::number(i) + QLatin1Char(']'))) {
            CopiarLinha(i, plano, contexto, false);
        }
    }
}

bool TnDestinos::Entregue(const QString& nome) const {
    for (int i = 1; i < FLinhas.size(); ++i) {
        if (!FFeitas.contains(Chave(i, nome))) {
            return false;
        }
    }
    return true;
}

} // namespace tn::tornivo
