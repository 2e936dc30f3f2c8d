/*
 * Supplies the working implementations of the steps a run calls through TnEtapasExecucao. Padrao()
 * fills a table of functions, partly with the helpers above it and partly with thin lambdas that
 * reduce the plan to its archive names before delivery. The helpers keep no state of their own:
 * what they need comes in as the job and the run's context, and failures go back as report lines,
 * returned lists or exceptions. The dump list links two steps by position, since the restore proof
 * pairs each dump with the database row of the same index.
 */
#include "tornivo/core/execucao/TnEtapasExecucao.h"

#include "shared/platform/Diario.h"
#include "shared/platform/NotificacaoDesktop.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/aviso/TTornivoAviso.h"
#include "tornivo/core/dump/BackupFirebird.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/TnLoginFirebird.h"
#include "tornivo/core/entrega/EnviarAlertaEmail.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/execucao/Hibernacao.h"
#include "tornivo/core/execucao/LogExecucao.h"
#include "tornivo/core/pacote/LimparErros7Zip.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/retencao/TnOutrosTrabalhos.h"

#include <QFileInfo>

namespace tn::tornivo {

namespace {

QStringList BackupFirebirdDoTrabalho(TnContextoEtapa& contexto, const TnTrabalho& trabalho) {
    TnParametrosBackupFirebird parametros;
    parametros.Bases = trabalho.Bases;
    parametros.CheckBoxRestore = trabalho.CheckBoxRestore;
    const TnResultadoBackupFirebird r = BackupFirebird(parametros, contexto);
    // An unattended run went on past these; they are in its notices, and in
    // its error report too, so that the run does not end as if all went well.
    for (const QString& falha : r.Falhas) {
        // A line that is still in the report when the run ends makes its result ComErros, and that
        // also skips the retention of old backups.
        contexto.Erros().Adicionar(falha);
    }
    return r.Dumps;
}

// The scratch database is a file on this machine, restored by the embedded
// engine with the same restore command the program uses everywhere.
TnComando ComandoRestauracaoProva(const QString& dump, const QString& banco,
                                  const QString& relatorio) {
    TnDadosBase rascunho;
    // Only the path is filled in, so nothing from the job's own database rows reaches the restore
    // command.
    rascunho.EditBase = banco;
    return ComandoRestore(rascunho, dump, relatorio, TnLoginFirebird{QStringLiteral("SYSDBA"), {}});
}

// Pairs row i with dump i, so both lists must keep the order BackupFirebird gave them.
QList<TnProvaDump> ProvarRestauracaoDoTrabalho(TnContextoEtapa& contexto,
                                               const TnTrabalho& trabalho,
                                               const QStringList& dumps) {
    const TnProvaRestauracao prova(ComandoRestauracaoProva);
    QList<TnProvaDump> r;
    // Stops at the shorter list: with three rows and two dumps, i takes 0 and 1 and two proofs
    // come back.
    for (qsizetype i = 0; i < dumps.size() && i < trabalho.Bases.size(); ++i) {
        // gbak's report of a dump lies beside it (TnArquivosDump::Log).
        r.append(prova.Provar(
            {trabalho.Bases[i].AsText(false), dumps[i], dumps[i] + QStringLiteral(".log")},
            contexto));
    }
    return r;
}

// The channel functions hold references to trabalho and contexto, so canais must not be kept
// beyond this call.
QStringList AlertarDoSistema(const TnTrabalho& trabalho, const TnFimParaAlerta& fim,
                             TnContextoEtapa& contexto) {
    TnCanaisAlerta canais;
    // The mail configuration is read from the job only when an alert is really mailed.
    canais.Email = [&trabalho](const QString& para, const QString& assunto, const QString& corpo) {
        EnviarAlertaEmail(TnConfigEmail::DoTrabalho(trabalho), para, assunto, corpo);
    };
    canais.Diario = [](bool falha, const QString& mensagem, const QString& nome, int codigo) {
        EscreverDiario(QStringLiteral("tornivo"),
                       falha ? TnPrioridadeDiario::Erro : TnPrioridadeDiario::Info, mensagem,
                       {{QStringLiteral("TORNIVO_TRABALHO"), nome},
                        {QStringLiteral("TORNIVO_CODIGO"), QString::number(codigo)}});
    };
    canais.Desktop = [](const QString& titulo, const QString& texto) {
        return NotificarDesktop(QStringLiteral("Tornivo"), titulo, texto);
    };
    // Goes through the notice writer that TnExecucao installed in the context, not straight to
    // GravarErro.
    canais.Aviso = [&contexto](const QString& titulo, const QString& texto) {
        contexto.GravarAviso(titulo, texto);
    };
    return EnviarAlertas(TnConfigAlertas::DoTrabalho(trabalho), trabalho.EditEmails, fim, canais);
}

// Gives nullopt both when no job matches and when the scheduler cannot be read; only the log tells
// them apart. Executar asks for the delay outside its try block, so a TnErro let through here
// could end the run before any dump.
std::optional<TnTarefaAgendada> TarefaDoSistema(const QString& arquivoTrabalho) {
    // The scheduler knows its jobs by the settings file's name.
    const QString nome = QFileInfo(arquivoTrabalho).completeBaseName();
    try {
        for (const TnTarefaAgendada& t : Agendador().Listar()) {
            // Case is ignored, and the first match wins.
            if (t.Nome.compare(nome, Qt::CaseInsensitive) == 0) {
                return t;
            }
        }
    } catch (const TnErro& e) {
        qCWarning(LogExecucao).noquote() << "o agendador não pôde ser lido:" << e.Mensagem();
    }
    return std::nullopt;
}

// Returns an empty list when the scheduler raises TnErro, so the caller sees the same as with no
// scheduled jobs.
QStringList TrabalhosDoAgendador() {
    try {
        return ArquivosDasTarefas(Agendador().Listar());
    } catch (const TnErro& e) {
        qCWarning(LogExecucao).noquote() << "o agendador não pôde ser lido:" << e.Mensagem();
    }
    return {};
}

// The packer here serves only for the search and is dropped; the path it leaves in FFile7Zip is
// the result.
QString Localizar7ZipDoSistema() {
    TnCompactador7Zip compactador;
    compactador.Localizar7Zip();
    return compactador.FFile7Zip;
}

// Takes the path already found instead of searching again; the caller owns the packer.
std::unique_ptr<TnCompactador> Compactador7ZipDoSistema(const QString& programa,
                                                        const QStringList& exclusoes) {
    auto compactador = std::make_unique<TnCompactador7Zip>();
    compactador->FFile7Zip = programa;
    compactador->Exclusoes = exclusoes;
    return compactador;
}

} // namespace

TnEtapasExecucao TnEtapasExecucao::Padrao() {
    TnEtapasExecucao e;
    e.BackupFirebird = BackupFirebirdDoTrabalho;
    e.ProvarRestauracao = ProvarRestauracaoDoTrabalho;
    e.Localizar7Zip = Localizar7ZipDoSistema;
    e.Compactador7Zip = Compactador7ZipDoSistema;
    // The namespace is spelled out because inside this member function the plain name would find
    // the struct's field, not the free function.
    e.LimparErros7Zip = tn::tornivo::LimparErros7Zip;
    // config is not const here, unlike in the other deliveries, because the upload hands back the
    // folder it used in it.
    e.EnviarFTP = [](TnContextoEtapa& contexto, TnConfigFTP& config, const TnPlanoBackup& plano) {
        tn::tornivo::EnviarFTP(NomesDoPlano(plano), config, contexto);
    };
    e.EnviarS3 = [](TnContextoEtapa& contexto, const TnConfigS3& config,
                    const TnPlanoBackup& plano) {
        tn::tornivo::EnviarS3(NomesDoPlano(plano), config, contexto);
    };
    e.EnviarSFTP = [](TnContextoEtapa& contexto, const TnConfigSFTP& config,
                      const TnPlanoBackup& plano) {
        tn::tornivo::EnviarSFTP(NomesDoPlano(plano), config, contexto);
    };
    e.EnviarEmail = [](TnContextoEtapa& contexto, const TnConfigEmail& config,
                       const TnCorpoEmail& corpo, const TnPlanoBackup& plano) {
        tn::tornivo::EnviarEmail(NomesDoPlano(plano), config, corpo, contexto);
    };
    e.GravarErro = TTornivoAviso::GravarErro;
    e.HibernarAoFinalizar = tn::tornivo::HibernarAoFinalizar;
    e.Alertar = AlertarDoSistema;
    e.TarefaAgendada = TarefaDoSistema;
    e.TrabalhosAgendados = TrabalhosDoAgendador;
    return e;
}

} // namespace tn::tornivo
