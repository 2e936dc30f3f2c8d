#include "tornivo/core/dump/BackupFirebird.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/arquivo/Arquivos.h"
#include "shared/firebird/AlinharFerramentasFirebird.h"
#include "shared/programa/TnConfig.h"
#include "shared/programa/TnErro.h"
#include "shared/troca/RecuperarTroca.h"
#include "tornivo/core/dump/TnArquivosDump.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/dump/TnRestoreAoFinalizar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace tn::tornivo {

namespace {

// Two rows whose databases map to one dump name would overwrite each other's
// dump, and the archive would hold one database twice and the other never.
// Names are compared ignoring case: the archive may be opened on Windows.
TnArquivosDump DumpUnico(const TnDadosBase& base, TnContextoEtapa& contexto,
                         QSet<QString>& usados) {
    const QString especificacao = EspecificacaoBase(base);
    TnArquivosDump arquivos = ArquivosDump(especificacao, contexto.FDirDestino);
    const QString primeiro = QFileInfo(arquivos.Dump).fileName();
    for (int n = 2; usados.contains(arquivos.Dump.toLower()); ++n) {
        arquivos = ArquivosDump(especificacao, contexto.FDirDestino, n);
    }
    usados.insert(arquivos.Dump.toLower());
    const QString nome = QFileInfo(arquivos.Dump).fileName();
    if (nome != primeiro) {
        contexto.Nota(QStringLiteral("O backup de ") + especificacao +
                      QStringLiteral(" foi gravado como ") + nome +
                      QStringLiteral(", pois o nome ") + primeiro +
                      QStringLiteral(" já é o de outra linha deste trabalho."));
    }
    return arquivos;
}

// Empty when the dumps may go into pasta (made private when missing, an own
// folder open to others closed again); else why not.
QString PastaDosDumps(const QString& pasta) {
    QString erro;
    if (CriarPastaPrivada(pasta, &erro)) {
        FecharPastaPropria(pasta);
        return {};
    }
    // Only a folder that is there and may not be used stops the dumps; one
    // that cannot be made leaves the reason to gbak.
    return QFileInfo::exists(pasta) || QFileInfo(pasta).isSymLink() ? erro : QString();
}

// A database whose dump failed: an interactive run ends with the failure;
// an unattended one writes it as its notice and goes on with the next row.
void FalhaDoDump(const QString& texto, TnContextoEtapa& contexto, TnResultadoBackupFirebird& r) {
    if (!contexto.FModoAutomatico) {
        throw TnErro(texto);
    }
    contexto.GravarAviso(QStringLiteral("Falha ao realizar o backup Automático"),
                         QStringLiteral("Ocorreu uma falha ao realizar o backup "
                                        "Automático do sistema: ") +
                             TnRelatorioErros::Separador() + texto);
    r.Falhas.append(texto);
}

} // namespace

TnResultadoBackupFirebird BackupFirebird(const TnParametrosBackupFirebird& p,
                                         TnContextoEtapa& contexto) {
    const QString sep = TnRelatorioErros::Separador();
    TnHostExecucao& host = contexto.Host();
    TnResultadoBackupFirebird r;
    // gbak writes by name, so the folder must be one no other user can plant
    // a link in: a link, or a folder of another user, is refused and no dump
    // is made there. A folder that cannot be made fails each dump with
    // gbak's own message, which an unattended run then writes as its notice.
    const QString pastaDumps = contexto.FDirDestino + QStringLiteral("Firebird/");
    const QString recusa = PastaDosDumps(pastaDumps);
    const qint64 total = p.Bases.size();
    host.Progresso(0, total);
    AlinharFerramentasFirebird();

    QSet<QString> usados;
    TnExecucaoGbak execucao(contexto);
    TnConfig& config = p.Config != nullptr ? *p.Config : TnConfig::Instancia();
    for (qsizetype i = 0; i < p.Bases.size(); ++i) {
        if (execucao.Cancelado()) {
            TnExecucaoGbak::FalhaCancelado();
        }
        const TnDadosBase& base = p.Bases[i];
        host.Status(QStringLiteral("GBAK: ") + base.EditBase);
        if (!recusa.isEmpty()) {
            const QString texto =
                QStringLiteral("Backup:") + sep + base.AsText(false) + sep + recusa;
            FalhaDoDump(texto, contexto, r);
            host.Progresso(i + 1, total);
            continue;
        }
        const TnArquivosDump arquivos = DumpUnico(base, contexto, usados);
        const TnLoginFirebird login = TnLoginFirebird::DaBase(base, p.SenhaAdministrador);
        QFile::remove(arquivos.Log);

        // A database whose swap was interrupted is whole under its name only
        // once that swap is finished or undone; until then it is not dumped.
        const TnResultadoRecuperacao troca = RecuperarTroca(
            base.EditBase, [&login](const QString&, const QString&) { return login.Senha; });
        for (const QString& feito : troca.Feito) {
            contexto.Nota(feito);
        }
        std::optional<TnRestoreAoFinalizar> restore;
        if (p.CheckBoxRestore && !troca.Pendente) {
            restore.emplace(base, login, execucao, config);
            restore->Preparar();
        }
        // gbak writes under a name of this run's own, and only a finished
        // dump takes the row's name: a dump cut short never stands there.
        for (const QString& morto : RemoverTemporariosMortos(arquivos.Dump)) {
            contexto.Nota(
                QStringLiteral("Removido o arquivo temporário de um backup interrompido: ") +
                morto);
        }
        TnArquivosDump daExecucao = arquivos;
        daExecucao.Dump = NomeTemporario(arquivos.Dump);
        int codigo = -1;
        QString falhaNoLugar;
        if (!troca.Pendente) {
            codigo = execucao.Backup(base, daExecucao, login);
            // The dump holds the whole database, and may be kept after a
            // failed packing; its report names it.
            TornarPrivado(daExecucao.Dump);
            TornarPrivado(daExecucao.Log);
            if (codigo == 0 && !execucao.Cancelado() &&
                !RenomearNoLugar(daExecucao.Dump, arquivos.Dump, &falhaNoLugar)) {
                codigo = -1;
            }
        }
        if (troca.Pendente) {
            // An earlier night's dump under the row's name must not pass for
            // tonight's.
            QFile::remove(arquivos.Dump);
            const QString texto =
                QStringLiteral("Backup:") + sep + troca.Erros.join(sep) + sep + base.AsText(false);
            FalhaDoDump(texto, contexto, r);
        } else if (codigo != 0 || execucao.Cancelado()) {
            QFile::remove(daExecucao.Dump);
            QFile::remove(arquivos.Dump);
            // A database left in maintenance must be told together with the
            // failure that led there.
            QString aviso;
            if (restore) {
                try {
                    restore->Desistir();
                } catch (const TnErro& e) {
                    aviso = sep + e.Mensagem();
                }
            }
            if (execucao.Cancelado()) {
                TnExecucaoGbak::FalhaCancelado(aviso);
            }
            const QString texto =
                QStringLiteral("Backup:") + sep + QStringLiteral("Error cod: ") +
                QString::number(codigo) + sep + base.AsText(false) + sep +
                (falhaNoLugar.isEmpty() ? execucao.TextoSaida(codigo, arquivos.Log) : falhaNoLugar);
            if (!aviso.isEmpty()) {
                throw TnErro(texto + aviso);
            }
            FalhaDoDump(texto, contexto, r);
        } else if (restore) {
            const QString falha = restore->Restaurar(arquivos.Dump);
            if (!falha.isEmpty()) {
                r.Falhas.append(falha);
            }
        } else if (contexto.FModoAutomatico) {
            contexto.GravarAviso(QStringLiteral("Backup realizado com sucesso"),
                                 QStringLiteral("O Backup Automático do sistema foi realizado com "
                                                "sucesso, nenhum problema encontrado. "));
        }
        r.Dumps.append(arquivos.Dump);
        host.Progresso(i + 1, total);
    }
    return r;
}

} // namespace tn::tornivo
