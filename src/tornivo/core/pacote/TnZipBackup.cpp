#include "tornivo/core/pacote/TnZipBackup.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/tempo/TnRelogio.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/pacote/LogPacote.h"
#include "tornivo/core/trabalho/TnTrabalho.h"
#include "zip/TnErroZip.h"
#include "zip/TnEscritorZip.h"

#include <QFile>
#include <QSet>

#include <filesystem>

namespace tn::tornivo {

namespace {

std::filesystem::path Caminho(const QString& texto) {
    return std::filesystem::path(QFile::encodeName(texto).toStdString());
}

QString NomeDoCaminho(const QString& caminho) {
    return caminho.mid(caminho.lastIndexOf(QLatin1Char('/')) + 1);
}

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

void TnZipBackup::ProgressoZip(TnContextoEtapa& contexto, int percentual, bool& abortar) {
    contexto.Host().Progresso(percentual, 100);
    // A file that started too soon after the one before is named at the
    // next tick of its own progress: a large file compressed for minutes
    // must never sit under the name of a small one already done.
    if (!FItemPendente.isEmpty() && (percentual >= 100 || TnRelogio::Ms() - FUltimoItemMs >= 40)) {
        MostrarItem(contexto, TnRelogio::Ms());
    }
    if (contexto.Cancelado()) {
        abortar = true;
    }
}

void TnZipBackup::ItemProgressoZip(TnContextoEtapa& contexto, const std::string& nomeGuardado,
                                   bool& abortar) {
    // Thousands of small files go by in a second; the window shows the
    // current one a few dozen times a second, which is all an eye can read,
    // instead of making the packing wait for every repaint.
    const qint64 agora = TnRelogio::Ms();
    FItemPendente = QStringLiteral("Arquivo: ") + QString::fromStdString(nomeGuardado);
    if (FUltimoItemMs < 0 || agora - FUltimoItemMs >= 40) {
        MostrarItem(contexto, agora);
    }
    if (contexto.Cancelado()) {
        abortar = true;
    }
}

void TnZipBackup::MostrarItem(TnContextoEtapa& contexto, qint64 agora) {
    FUltimoItemMs = agora;
    contexto.Host().StatusItem(FItemPendente);
    FItemPendente.clear();
}

void TnZipBackup::NovoVolumeZip(const std::string& nome) {
    if (FBackupFileAtual == nullptr) {
        return;
    }
    const QString arquivo = NomeDoCaminho(QFile::decodeName(QByteArray::fromStdString(nome)));
    if (!FBackupFileAtual->FileBackup.contains(arquivo, Qt::CaseInsensitive)) {
        FBackupFileAtual->FileBackup.append(arquivo);
    }
}

bool TnZipBackup::PreencherArquivo(TnContextoEtapa& contexto, const TBackupFile& grupo,
                                   const QString& nome) {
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
            ListarArquivos(item.Dir, mascara, FExclusao, true, achados);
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
            contexto.Erros().Adicionar(QStringLiteral("CompactarZip: ") + nome +
                                       QStringLiteral(" Dir: ") + item.Dir + QLatin1Char(' ') +
                                       QString::fromUtf8(e.what()));
        }
        for (; entregues < lista.size(); ++entregues) {
            if (contexto.Cancelado()) {
                return false;
            }
            if (!lista.at(entregues).isEmpty()) {
                zip.AdicionarArquivo(Caminho(lista.at(entregues)));
            }
        }
    }
    return true;
}

void TnZipBackup::CompactarZip(TnPlanoBackup& plano, TnContextoEtapa& contexto) {
    contexto.Host().Progresso(0, 100);
    if (!FAbZipperBackup) {
        FAbZipperBackup = std::make_unique<zip::TnEscritorZip>();
    }
    zip::TnEscritorZip& zip = *FAbZipperBackup;
    zip.DefinirProgresso(
        [this, &contexto](int p, bool& abortar) { ProgressoZip(contexto, p, abortar); });
    zip.DefinirItemProgresso([this, &contexto](const std::string& n, bool& abortar) {
        ItemProgressoZip(contexto, n, abortar);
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
            FBackupFileAtual = &grupo;
            try {
                bool completo = !contexto.Cancelado();
                if (completo) {
                    zip.DefinirNomeArquivo(Caminho(contexto.FDirDestino + nome));
                    zip.DefinirSenha(contexto.FPassword.toUtf8().toStdString());
                    zip.DefinirNovoVolume([this](int, std::string& n, bool&) { NovoVolumeZip(n); });
                    qCDebug(LogPacote).noquote()
                        << "ZIP: gravando" << contexto.FDirDestino + nome
                        << (contexto.FPassword.isEmpty() ? "sem senha" : "com senha");
                    completo = PreencherArquivo(contexto, grupo, nome);
                    if (completo) {
                        zip.Gravar();
                    }
                }
                zip.DefinirNovoVolume({});
                if (completo) {
                    qCDebug(LogPacote).noquote() << "ZIP: gravado" << nome;
                } else {
                    grupo.FileBackup.remove(antes, grupo.FileBackup.size() - antes);
                    cancelado = true;
                    contexto.Erros().Adicionar(QStringLiteral("CompactarZip: ") + nome +
                                               QStringLiteral(" Compactação cancelada."));
                }
            } catch (const std::exception& e) {
                zip.DefinirNovoVolume({});
                // The writer removed the segments it had made; their names
                // would only give copies that cannot succeed.
                grupo.FileBackup.remove(antes, grupo.FileBackup.size() - antes);
                cancelado = contexto.Cancelado();
                contexto.Erros().Adicionar(QStringLiteral("CompactarZip: ") + nome +
                                           QLatin1Char(' ') + QString::fromUtf8(e.what()));
            }
        }
    }
    FBackupFileAtual = nullptr;
    if (cancelado) {
        contexto.Erros().RegistrarCancelamento();
    }
    zip.Fechar();
}

} // namespace tn::tornivo
