#include "tornivo/core/entrega/TnDestinos.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/LogEntrega.h"

#include <QDir>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

QString Chave(int i, const QString& nome) {
    return QString::number(i) + QLatin1Char('/') + nome;
}

// A folder the copies need: the user's own folder is used as it stands (a
// link to a disk, a shared folder of the backup group); only what is missing
// is made, private to whoever runs the job.
bool PastaPronta(const QString& pasta) {
    if (!IdentidadeArquivo(pasta).isEmpty()) {
        return true; // a file there fails the copy, which says so
    }
    QString erro;
    if (!CriarPastaPrivada(pasta, &erro)) {
        qCWarning(LogEntrega).noquote() << erro;
        return false;
    }
    return true;
}

} // namespace

QStringList TnDestinos::NormalizarDestinos(const QStringList& linhas) {
    QStringList r = linhas;
    for (qsizetype i = 0; i < r.size(); ++i) {
        if (!r.at(i).endsWith(QLatin1Char('/')) && (i == 0 || !r.at(i).isEmpty())) {
            r[i] += QLatin1Char('/');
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

bool TnDestinos::Repetida(int i, TnContextoEtapa& contexto) {
    const QString linha = FLinhas.at(i);
    const QString identidade = IdentidadeArquivo(linha);
    if (identidade.isEmpty()) {
        return false; // not there: the copy says why
    }
    for (int j = 0; j < i; ++j) {
        if ((j > 0 && (FLinhas.at(j).isEmpty() || FRepetidas.contains(j))) ||
            IdentidadeArquivo(FLinhas.at(j)) != identidade) {
            continue;
        }
        FRepetidas.insert(i);
        const QString outra =
            j == 0 ? QStringLiteral("a primeira linha do destino")
                   : QStringLiteral("o destino [") + QString::number(j) + QStringLiteral("] ");
        contexto.Erros().Adicionar(
            QStringLiteral("Destino [") + QString::number(i) + QStringLiteral("] ") + linha +
            QStringLiteral(" ignorado: é a mesma pasta que ") + outra + FLinhas.at(j));
        return true;
    }
    return false;
}

void TnDestinos::CopiarLinha(int i, const TnPlanoBackup& plano, TnContextoEtapa& contexto,
                             bool atenderCancelamento) {
    if (FLinhas.at(i).isEmpty()) {
        return;
    }
    // Made before the comparison, so that a line that is only missing its
    // folder is compared with the folder it becomes.
    PastaPronta(FLinhas.at(i));
    if (FRepetidas.contains(i) || Repetida(i, contexto)) {
        return;
    }
    const QString origem = Primeiro();
    for (const QString& nome : NomesDoPlano(plano)) {
        if (atenderCancelamento && contexto.Cancelado()) {
            return;
        }
        const QString alvo = FLinhas.at(i) + nome;
        contexto.Host().Status(QStringLiteral("Copiando: ") + alvo);
        // The folder may be missing (a new disk, a new share folder); a
        // failure to make it shows as the failed copy.
        QString erro;
        if (PastaPronta(QFileInfo(alvo).absolutePath()) &&
            CopiarArquivoPrivado(origem + nome, alvo, &erro)) {
            FFeitas.insert(Chave(i, nome));
        } else {
            FFeitas.remove(Chave(i, nome));
            if (!erro.isEmpty()) {
                qCWarning(LogEntrega).noquote() << erro;
            }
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

bool TnDestinos::Copiado(int i, const QString& nome) const {
    return FFeitas.contains(Chave(i, nome));
}

void TnDestinos::Desfazer(int i, const QString& nome) {
    FFeitas.remove(Chave(i, nome));
}

bool TnDestinos::Entregue(const QString& nome, bool enviadoFora) const {
    const QString local = IdentidadeArquivo(Primeiro() + nome);
    bool copiado = false;
    for (int i = 1; i < FLinhas.size(); ++i) {
        if (FLinhas.at(i).isEmpty() || FRepetidas.contains(i)) {
            continue;
        }
        // Checked again now: the folder may have been replaced by a link to
        // the first destination since the copy was made.
        const QString copia = IdentidadeArquivo(FLinhas.at(i) + nome);
        if (!FFeitas.contains(Chave(i, nome)) || copia.isEmpty() || copia == local) {
            return false;
        }
        copiado = true;
    }
    return copiado || enviadoFora;
}

} // namespace tn::tornivo
