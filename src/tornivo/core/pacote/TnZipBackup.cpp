#include "tornivo/core/pacote/TnZipBackup.h"

#include "shared/arquivo/Arquivos.h"
#include "shared/tempo/TnRelogio.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/pacote/FontesPacote.h"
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
    const auto erro = [&](const QString& texto) {
        contexto.Erros().Adicionar(QStringLiteral("CompactarZip: ") + nome + QLatin1Char(' ') +
                                   texto);
    };
    // The working list of the archive: what the searches of its sources
    // found, in order, kept for the whole archive. Each path is handed over
    // once (a path offered again would only be skipped as a stored name
    // already present), a path found again by a later source is not listed
    // twice, and the same search is not made twice, so a source list that
    // repeats itself costs neither memory nor time.
    QList<TnEntradaListada> lista;
    qsizetype entregues = 0;
    QSet<QString> conhecidos;
    QSet<QString> buscas;
    for (const TBackupItem& item : grupo.BackupItems) {
        const TnFonteConferida fonte = ConferirFonte(item);
        if (!fonte.Erro.isEmpty() && !item.FileName.endsWith(QLatin1Char('/'))) {
            erro(fonte.Erro);
            continue;
        }
        // A folder named without its "/" is searched whole, like one with it.
        const QString dir = fonte.Pasta ? fonte.Caminho : item.Dir;
        const QString mascara = fonte.Pasta ? QString() : NomeDoCaminho(item.FileName);
        if (fonte.Arquivo && !conhecidos.contains(fonte.Caminho)) {
            // The file the line names is stored even when it is a link: the
            // user chose that path. Links met by the search are not followed.
            conhecidos.insert(fonte.Caminho);
            lista.append({fonte.Caminho, TnTipoEntrada::Arquivo});
        }
        const QString busca = dir + QLatin1Char('\n') + mascara;
        if (!buscas.contains(busca)) {
            buscas.insert(busca);
            QList<TnEntradaListada> achados;
            ListarEntradas(dir, mascara, FExclusao, true, achados);
            for (const TnEntradaListada& e : std::as_const(achados)) {
                if (!conhecidos.contains(e.Caminho)) {
                    conhecidos.insert(e.Caminho);
                    lista.append(e);
                }
            }
        }
        try {
            zip.DefinirPastaBase(Caminho(dir));
        } catch (const zip::TnErroZip& e) {
            erro(QStringLiteral("Dir: ") + dir + QLatin1Char(' ') + QString::fromUtf8(e.what()));
        }
        for (; entregues < lista.size(); ++entregues) {
            if (contexto.Cancelado()) {
                return false;
            }
            const TnEntradaListada& e = lista.at(entregues);
            if (e.Tipo == TnTipoEntrada::Especial) {
                contexto.Nota(TextoEntradaEspecial(e.Caminho));
                continue;
            }
            if (e.Tipo == TnTipoEntrada::NomeIlegivel) {
                erro(QStringLiteral("O nome de %1 não pôde ser lido como texto; o arquivo não "
                                    "foi guardado.")
                         .arg(e.Caminho));
                continue;
            }
            try {
                if (e.Tipo == TnTipoEntrada::Link) {
                    zip.AdicionarLink(Caminho(e.Caminho));
                } else {
                    zip.AdicionarArquivo(Caminho(e.Caminho));
                }
            } catch (const zip::TnErroZip& falha) {
                // Gone since it was listed (another process removed it): the
                // archive keeps the rest, the report names it.
                erro(QString::fromUtf8(falha.what()));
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
    FIndices.clear();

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
                        FIndices.insert(nome,
                                        std::make_shared<const zip::TnIndiceZip>(zip.Indice()));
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
