#include "tornivo/core/pacote/TnZipBackup.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/tempo/TnRelogio.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/etapa/TnFlagAndamento.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/pacote/LogPacote.h"
#include "zip/TnErroZip.h"
#include "zip/TnEscritorZip.h"

#include <QFile>
#include <QSet>

#include <filesystem>

namespace tn::tornivo {

namespace {

const QString kSeparador = QStringLiteral("\r\n");

std::filesystem::path Caminho(const QString& texto) {
    return std::filesystem::path(QFile::encodeName(texto).toStdString());
}

QString NomeDoCaminho(const QString& caminho) {
    return caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1);
}

struct TnCancelamentoZip {};

} // namespace

TnZipBackup::TnZipBackup() = default;
TnZipBackup::~TnZipBackup() = default;

QString TnZipBackup::TextoExclusao(const QString& memoExclusao) {
    QString texto;
    for (const QString& linha : LinhasDoTexto(memoExclusao)) {
        texto += linha + QLatin1Char(';');
    }
    return texto;
}

void TnZipBackup::ProgressoZip(TnExecucao& execucao, int percentual, bool& abortar) {
    execucao.Host().Progresso(percentual, 100);
    if (execucao.Cancelado()) {
        abortar = true;
    }
}

void TnZipBackup::ItemProgressoZip(TnExecucao& execucao, const std::string& nomeGuardado,
                                   bool& abortar) {
    // Thousands of small files go by in a second; the window shows the
    // current one a few dozen times a second, which is all an eye can read,
    // instead of making the packing wait for every repaint.
    const qint64 agora = TnRelogio::Ms();
    if (FUltimoItemMs < 0 || agora - FUltimoItemMs >= 40) {
        FUltimoItemMs = agora;
        execucao.Host().StatusItem(QStringLiteral("Arquivo: ") +
                                   QString::fromStdString(nomeGuardado));
    }
    if (execucao.Cancelado()) {
        abortar = true;
    }
}

void TnZipBackup::NovoVolumeZip(TnExecucao& execucao, const std::string& nome) {
    TBackupFile* atual = execucao.FBackupFileAtual;
    if (atual == nullptr) {
        return;
    }
    const QString arquivo = NomeDoCaminho(QFile::decodeName(QByteArray::fromStdString(nome)));
    if (!atual->FileBackup.contains(arquivo, Qt::CaseInsensitive)) {
        atual->FileBackup.append(arquivo);
    }
}

void TnZipBackup::PreencherArquivo(TnExecucao& execucao, const TBackupFile& grupo,
                                   const QString& nome, const QString& exclusao) {
    zip::TnEscritorZip& zip = *FAbZipperBackup;
    // The working list of the archive: what the searches of its sources
    // found, in order, kept for the whole archive. Each path is handed over
    // once (a path offered again would only be skipped as a stored name
    // already present), a path found again by a later source is not listed
    // twice, and the same search is not made twice, so a source list that
    // repeats itself costs neither memory nor time.
    QStringList lista;
    qsizetype entregues = 0;
    QSet<QString> conhecidos;
    QSet<QString> buscas;
    for (const TBackupItem& item : grupo.BackupItems) {
        const QString mascara = NomeDoCaminho(item.FileName);
        const QString busca = item.Dir + QLatin1Char('\n') + mascara;
        if (!buscas.contains(busca)) {
            buscas.insert(busca);
            QStringList achados;
            ListarArquivos(item.Dir, mascara, exclusao, true, achados);
            for (const QString& p : std::as_const(achados)) {
                if (!conhecidos.contains(p)) {
                    conhecidos.insert(p);
                    lista.append(p);
                }
            }
        }
        try {
            zip.DefinirPastaBase(Caminho(item.Dir));
        } catch (const zip::TnErroZip& e) {
            AdicionarTexto(execucao.FErro,
                           QStringLiteral("CompactarZip: ") + nome + QStringLiteral(" Dir: ") +
                               item.Dir + QLatin1Char(' ') + QString::fromUtf8(e.what()),
                           kSeparador);
        }
        for (; entregues < lista.size(); ++entregues) {
            if (execucao.Cancelado()) {
                throw TnCancelamentoZip();
            }
            if (!lista.at(entregues).isEmpty()) {
                zip.AdicionarArquivo(Caminho(lista.at(entregues)));
            }
        }
    }
}

void TnZipBackup::CompactarZip(TnExecucao& execucao, TnPlanoBackup& plano) {
    execucao.Host().Progresso(0, 100);
    TnFlagAndamento Fase(&execucao.EmZip);
    const QString exclusao = TextoExclusao(execucao.Trabalho().MemoExclusao);
    if (!FAbZipperBackup) {
        FAbZipperBackup = std::make_unique<zip::TnEscritorZip>();
    }
    zip::TnEscritorZip& zip = *FAbZipperBackup;
    zip.DefinirProgresso(
        [this, &execucao](int p, bool& abortar) { ProgressoZip(execucao, p, abortar); });
    zip.DefinirItemProgresso([this, &execucao](const std::string& n, bool& abortar) {
        ItemProgressoZip(execucao, n, abortar);
    });
    zip.DefinirLimiteSegmento(FLimite);
    FUltimoItemMs = -1;

    bool cancelado = false;
    for (TBackupFile& grupo : plano) {
        // Names the segment handler adds while an archive is written are
        // its segments, not archives to pack.
        const qsizetype quantos = grupo.FileBackup.size();
        for (qsizetype k = 0; k < quantos && !cancelado; ++k) {
            const QString nome = grupo.FileBackup.at(k);
            const qsizetype antes = grupo.FileBackup.size();
            execucao.FBackupFileAtual = &grupo;
            try {
                if (execucao.Cancelado()) {
                    throw TnCancelamentoZip();
                }
                zip.DefinirNomeArquivo(Caminho(execucao.FDirDestino + nome));
                zip.DefinirSenha(execucao.FPassword.toUtf8().toStdString());
                zip.DefinirNovoVolume(
                    [this, &execucao](int, std::string& n, bool&) { NovoVolumeZip(execucao, n); });
                qCDebug(LogPacote).noquote()
                    << "ZIP: gravando" << execucao.FDirDestino + nome
                    << (execucao.FPassword.isEmpty() ? "sem senha" : "com senha");
                PreencherArquivo(execucao, grupo, nome, exclusao);
                zip.Gravar();
                zip.DefinirNovoVolume({});
                qCDebug(LogPacote).noquote() << "ZIP: gravado" << nome;
            } catch (const std::exception& e) {
                zip.DefinirNovoVolume({});
                // The writer removed the segments it had made; their names
                // would only give copies that cannot succeed.
                grupo.FileBackup.remove(antes, grupo.FileBackup.size() - antes);
                cancelado = execucao.Cancelado();
                AdicionarTexto(execucao.FErro,
                               QStringLiteral("CompactarZip: ") + nome + QLatin1Char(' ') +
                                   QString::fromUtf8(e.what()),
                               kSeparador);
            } catch (const TnCancelamentoZip&) {
                zip.DefinirNovoVolume({});
                grupo.FileBackup.remove(antes, grupo.FileBackup.size() - antes);
                cancelado = true;
                AdicionarTexto(execucao.FErro,
                               QStringLiteral("CompactarZip: ") + nome +
                                   QStringLiteral(" Compactação cancelada."),
                               kSeparador);
            }
        }
    }
    if (cancelado) {
        execucao.CancelamentoRegistrado();
    }
    zip.Fechar();
}

} // namespace tn::tornivo
