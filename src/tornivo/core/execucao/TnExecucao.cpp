#include "tornivo/core/execucao/TnExecucao.h"

#include "shared/programa/TnErro.h"
#include "shared/tempo/TCronometro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/execucao/LinhaComando.h"
#include "tornivo/core/execucao/LogExecucao.h"
#include "tornivo/core/execucao/PlanoBackup.h"
#include "tornivo/core/execucao/RemocaoLocal.h"
#include "tornivo/core/execucao/Resumo.h"
#include "tornivo/core/execucao/TnArquivosAnteriores.h"
#include "tornivo/core/execucao/TnTravaTrabalho.h"
#include "tornivo/core/retencao/TnEtapaRetencao.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace tn::tornivo {

TnExecucao::TnExecucao(TnHostExecucao& host, TnEtapasExecucao etapas)
    : FHost(host), FEtapas(std::move(etapas)), FContexto(host, FCancelamento, FErro),
      FDestinos(std::make_unique<TnDestinos>(QStringList())) {
    FContexto.DefinirGravarAviso([this](const QString& titulo, const QString& mensagem) {
        FAvisos.Gravar(FEtapas.GravarErro, FTrabalho, titulo, mensagem, FContexto);
    });
}

TnExecucao::~TnExecucao() = default;

void TnExecucao::Cancelar() {
    if (!FTrabalhando) {
        return;
    }
    FCancelamento.Cancelar();
}

void TnExecucao::AlterarCampo(const char* campo, QString TnTrabalho::*membro,
                              const QString& valor) {
    if (FTrabalho.*membro == valor) {
        return;
    }
    FTrabalho.*membro = valor;
    FHost.CampoAlterado(QString::fromLatin1(campo), valor);
}

void TnExecucao::Etapa(const QString& nome) {
    FPlanoEtapas.Iniciar(FHost, nome);
}

QStringList TnExecucao::FazerDumps() {
    Etapa(QStringLiteral("Backup dos bancos"));
    const QStringList dumps = FEtapas.BackupFirebird(FContexto, FTrabalho);
    qCDebug(LogExecucao) << "dumps feitos:" << dumps;
    return dumps;
}

void TnExecucao::ProvarDumps(const QStringList& dumps) {
    QList<TnProvaDump> provas;
    if (FTrabalho.CheckBoxTestarRestauracao && !Cancelado()) {
        Etapa(QStringLiteral("Testando a restauração"));
        provas = FEtapas.ProvarRestauracao(FContexto, FTrabalho, dumps);
    }
    FProvaFalhou = FHistorico.RegistrarDumps(FTrabalho.Bases, dumps, provas, FErro);
}

void TnExecucao::Encerrar(int codigoSaida, const QString& erros) {
    QStringList falhas;
    if (const QString f = FHistorico.Encerrar(codigoSaida, erros, FContexto.Notas());
        !f.isEmpty()) {
        falhas << f;
    }
    TnFimParaAlerta fim;
    fim.Trabalho = FNomeTrabalho;
    fim.Automatico = FContexto.FModoAutomatico;
    fim.Inicio = FHistorico.Registro().Inicio;
    fim.CodigoSaida = codigoSaida;
    fim.Erros = FHistorico.Registro().Erros;
    fim.Notas = FHistorico.Registro().Notas;
    fim.Resumo = FResumo;
    fim.Atraso = FAtraso;
    if (FEtapas.Alertar) {
        falhas += FEtapas.Alertar(FTrabalho, fim, FContexto);
    }
    // The run is over; these are told on their own, and the exit code
    // counts them.
    for (const QString& f : falhas) {
        FErro.Adicionar(f);
    }
    if (!falhas.isEmpty()) {
        FHost.Mensagem(falhas.join(TnRelatorioErros::Separador()));
    }
}

void TnExecucao::NormalizarDestinos() {
    // The first line is where the dumps and archives are made; left empty
    // it would have become the root folder.
    const QStringList escritas = LinhasDoTexto(FTrabalho.EditDestino);
    if (escritas.isEmpty() || escritas.constFirst().trimmed().isEmpty()) {
        throw TnErro(QStringLiteral("A primeira linha de \"Pastas Destinos Backup\" está vazia: "
                                    "escreva nela a pasta onde os backups devem ser feitos. "
                                    "Nenhum backup foi feito."));
    }
    const QStringList linhas = TnDestinos::NormalizarDestinos(escritas);
    FDestinos = std::make_unique<TnDestinos>(linhas);
    FContexto.FDirDestino = FDestinos->Primeiro();
    if (linhas != escritas) {
        AlterarCampo("EditDestino", &TnTrabalho::EditDestino, linhas.join(QLatin1Char('\n')));
    }
}

void TnExecucao::ExecutarLinhasDoTrabalho() {
    if (Cancelado() || FTrabalho.MemoLinhaComando.isEmpty()) {
        return;
    }
    Etapa(QStringLiteral("Linhas de comando"));
    FHost.Status(QStringLiteral("Linhas de comando"));
    ExecutarLinhasComando(LinhasDoTexto(FTrabalho.MemoLinhaComando), FCancelamento.Sinal(),
                          [this](int feitas, int total) { FHost.Progresso(feitas, total); });
}

void TnExecucao::RemoverLinhasVaziasOrigem() {
    QStringList linhas = LinhasDoTexto(FTrabalho.MemoBackup);
    const qsizetype antes = linhas.size();
    linhas.removeIf([](const QString& l) { return l.isEmpty(); });
    if (linhas.size() != antes) {
        AlterarCampo("MemoBackup", &TnTrabalho::MemoBackup, linhas.join(QLatin1Char('\n')));
    }
}

void TnExecucao::Planejar(TnPlanoBackup& plano, const QStringList& dumps) {
    QString mascara = FTrabalho.EditMascara;
    const QString carimbo = NomePelaMascara(mascara, TnRelogio::Agora());
    AlterarCampo("EditMascara", &TnTrabalho::EditMascara, mascara);
    MontarPlano(plano, dumps, LinhasDoTexto(FTrabalho.MemoBackup), carimbo,
                ExtensaoBackup(FTrabalho.CheckBoxUsar7Zip), FContexto);
    FAnteriores->Afastar(plano, FContexto.FDirDestino);
    RemoverGruposVazios(plano);
}

bool TnExecucao::Compactar(TnCompactador& compactador, TnPlanoBackup& plano,
                           const QStringList& dumps) {
    // A dump that failed is no file; the first archive then lacks a
    // database.
    bool completo = std::all_of(dumps.cbegin(), dumps.cend(),
                                [](const QString& d) { return QFileInfo::exists(d); });
    if (Cancelado()) {
        return completo;
    }
    FContexto.FPassword = FTrabalho.EditSenhaZip;
    Etapa(QStringLiteral("Compactando"));
    qCDebug(LogExecucao) << "compactação:" << NomesDoPlano(plano);
    const QString antes = FErro.Texto();
    compactador.Compactar(plano, FContexto);
    if (!Cancelado()) {
        FNaoConferidos = FCompactadores.Conferencia().ConferirPacote(plano, FContexto);
    }
    return completo && FErro.Texto() == antes;
}

void TnExecucao::ManterOuDescartarAnteriores(bool completo, const TnPlanoBackup& plano) {
    if (completo || Cancelado()) {
        FAnteriores->DescartarSubstituidos();
        return;
    }
    // A run of the same minute that could not make a whole archive must not
    // cost the good one an earlier run made under that name, and its copies
    // must not replace good ones either.
    RelatarMantidos(*FAnteriores);
    FCopiasAnteriores->AfastarCopias(plano, FDestinos->Linhas());
}

void TnExecucao::RelatarMantidos(TnArquivosAnteriores& anteriores) {
    for (const QString& mantido : anteriores.Manter()) {
        FErro.Adicionar(QStringLiteral("Backup anterior de mesmo nome mantido em ") + mantido +
                        QStringLiteral(", pois este backup não ficou completo."));
    }
}

void TnExecucao::Copiar(const TnPlanoBackup& plano) {
    if (Cancelado()) {
        return;
    }
    Etapa(QStringLiteral("Copiando"));
    FDestinos->CopiarDestinos(plano, FContexto);
    ConferirCopias(plano);
    RelatarMantidos(*FCopiasAnteriores);
}

void TnExecucao::ConferirCopias(const TnPlanoBackup& plano) {
    const auto ruins = FCompactadores.Conferencia().ConferirCopias(
        plano, FDestinos->Linhas(),
        [this](int i, const QString& nome) { return FDestinos->Copiado(i, nome); }, FContexto);
    for (const auto& r : ruins) {
        for (const QString& n : r.Nomes) {
            FDestinos->Desfazer(r.Linha, n);
        }
    }
}

void TnExecucao::Enviar(const TnPlanoBackup& plano) {
    FEnvios.Enviar(FEtapas, FContexto, FTrabalho, FArquivoTrabalho, FDestinos->Linhas(),
                   FPlanoEtapas, plano, [this](const QString& diretorio) {
                       AlterarCampo("EditDiretorio", &TnTrabalho::EditDiretorio, diretorio);
                   });
}

void TnExecucao::DesfazerTrabalho(const QString& pastaAnterior) {
    FAnteriores->DescartarSubstituidos();
    FAnteriores->Restaurar();
    FCopiasAnteriores->Restaurar();
    EncerrarTrabalho(pastaAnterior);
}

void TnExecucao::EncerrarTrabalho(const QString& pastaAnterior) {
    FHost.Progresso(0, 0);
    FPlanoEtapas.Encerrar(FHost);
    if (QDir::currentPath() != pastaAnterior) {
        QDir::setCurrent(pastaAnterior);
    }
    FTrabalhando = false;
}

bool TnExecucao::RepetirCopias(const TnPlanoBackup& plano) {
    bool repetiu = false;
    while (!FErro.Vazio()) {
        if (!FHost.Pergunta(FErro.Texto(), QString())) {
            break;
        }
        repetiu = true;
        const QString anterior = FErro.Texto();
        // Lines of other kinds (packing, FTP, e-mail) are not retried and
        // leave the report with this answer.
        FErro.Limpar();
        FDestinos->RepetirCopias(anterior, plano, FContexto);
        ConferirCopias(plano);
        RelatarMantidos(*FCopiasAnteriores);
    }
    return repetiu;
}

bool TnExecucao::DeletarLocais(const TnPlanoBackup& plano) {
    if (!FTrabalho.CheckBoxDelLocal) {
        return true;
    }
    // An archive leaves the first destination only once it lives on
    // elsewhere: every copy made, and the upload and mailing (when asked
    // for) without a failure. A backup that failed its proof of restore may
    // be all there is; it stays where it was made.
    const QStringList naoComprovados =
        FProvaFalhou && !plano.isEmpty() ? plano.first().FileBackup : QStringList();
    return tornivo::DeletarLocais(plano, *FDestinos, naoComprovados,
                                  !Cancelado() && FEnvios.NenhumFalhou(), FEnvios.AlgumPedido(),
                                  FContexto);
}

void TnExecucao::ReterAntigos(const TnPlanoBackup& plano) {
    TnEntradaRetencao e;
    e.Trabalho = FTrabalho;
    e.ArquivoTrabalho = FArquivoTrabalho;
    for (const TBackupFile& g : plano) {
        e.Prefixos << g.Prefix;
        e.DaExecucao += g.FileBackup;
    }
    e.Registros = [this] { return FHistorico.Registros(); };
    e.Agendados = FEtapas.TrabalhosAgendados;
    // A side step: whatever goes wrong in it is a line, never the run's end.
    try {
        for (const QString& linha : ReterBackups(e, FContexto)) {
            FHistorico.AdicionarRemovido(linha);
        }
    } catch (const TnErro& x) {
        FErro.Adicionar(QStringLiteral("Retenção: ") + x.Mensagem());
    } catch (const std::exception& x) {
        FErro.Adicionar(QStringLiteral("Retenção: ") + QString::fromLocal8Bit(x.what()));
    }
}

TnResultadoExecucao TnExecucao::Executar(const TnTrabalho& trabalho, bool automatico,
                                         const QString& arquivoTrabalho) {
    // Before anything else: a second run of the job must not touch what the
    // first one is making.
    std::optional<TnTravaTrabalho> trava;
    FContexto.LimparNotas();
    if (!arquivoTrabalho.isEmpty()) {
        trava.emplace(arquivoTrabalho);
        if (trava->Anterior() > 0) {
            FContexto.Nota(QStringLiteral("Um backup anterior deste trabalho (processo ") +
                           QString::number(trava->Anterior()) +
                           QStringLiteral(") foi interrompido; sua trava foi assumida."));
        }
    }
    FHistorico.Iniciar(arquivoTrabalho, automatico);
    FArquivoTrabalho = arquivoTrabalho;
    FNomeTrabalho = arquivoTrabalho.isEmpty() ? QStringLiteral("tornivo")
                                              : QFileInfo(arquivoTrabalho).completeBaseName();
    FResumo.clear();
    FAtraso = automatico ? FHistorico.AtrasoDoAgendamento(FEtapas, arquivoTrabalho) : QString();
    if (!FAtraso.isEmpty()) {
        FHost.Status(FAtraso);
    }
    TnResultadoExecucao r = TnResultadoExecucao::Interrompida;
    try {
        r = ExecutarEtapas(trabalho, automatico);
    } catch (const TnErro& e) {
        Encerrar(2, FErro.Vazio() ? e.Mensagem()
                                  : FErro.Texto() + TnRelatorioErros::Separador() + e.Mensagem());
        throw;
    }
    const bool semErros = r == TnResultadoExecucao::Sucesso;
    Encerrar(semErros ? 0 : (r == TnResultadoExecucao::ComErros ? 1 : 2), FErro.Texto());
    if (semErros && !FErro.Vazio()) {
        return TnResultadoExecucao::ComErros;
    }
    return r;
}

void TnExecucao::Preparar(const TnTrabalho& trabalho, bool automatico) {
    FErro.Limpar();
    FCancelamento.Limpar();
    FContexto.FDirDestino.clear();
    FContexto.FPassword.clear();
    FContexto.FModoAutomatico = automatico;
    FContexto.FLogGBak.clear();
    FCompactadores.Limpar();
    FAvisos.Iniciar();
    FProvaFalhou = false;
    FNaoConferidos.clear();
    FTrabalho = trabalho;
    FEnvios.Iniciar(FTrabalho);
    FPlanoEtapas.Planejar(FTrabalho);
    FAnteriores = std::make_unique<TnArquivosAnteriores>();
    FCopiasAnteriores = std::make_unique<TnArquivosAnteriores>();
}

TnResultadoExecucao TnExecucao::ExecutarEtapas(const TnTrabalho& trabalho, bool automatico) {
    Preparar(trabalho, automatico);
    FTrabalhando = true;
    const QString pastaAnterior = QDir::currentPath();
    TnPlanoBackup plano;
    TCronometro cronometro;
    IniciarCronometro(cronometro);

    qCDebug(LogExecucao) << "início:" << FTrabalho.Bases.size() << "bases,"
                         << (automatico ? "sem ninguém à tela" : "na janela");
    try {
        NormalizarDestinos();
        qCDebug(LogExecucao) << "dumps em" << FContexto.FDirDestino;
        const QStringList dumps = FazerDumps();
        ProvarDumps(dumps);
        ExecutarLinhasDoTrabalho();
        RemoverLinhasVaziasOrigem();
        TnCompactador& compactador = FCompactadores.Escolher(FTrabalho, FEtapas);
        // A cancelled run plans nothing: planning replaces archives of the
        // same name, which a run that packs nothing must not do.
        if (!Cancelado()) {
            Planejar(plano, dumps);
            RemoverTemporariosDoPlano(plano, FDestinos->Linhas(), FTrabalho.CheckBoxUsar7Zip,
                                      FContexto);
        }
        ManterOuDescartarAnteriores(Compactar(compactador, plano, dumps), plano);
        ApagarDumps(dumps, plano, FNaoConferidos, FContexto);
        qCDebug(LogExecucao) << "entrega";
        Copiar(plano);
        Enviar(plano);
    } catch (const TnAbortoSilencioso&) {
        qCDebug(LogExecucao) << "interrompida por uma etapa, sem mensagem";
        DesfazerTrabalho(pastaAnterior);
        return TnResultadoExecucao::Interrompida;
    } catch (...) {
        DesfazerTrabalho(pastaAnterior);
        throw;
    }
    EncerrarTrabalho(pastaAnterior);

    const QString resumo =
        TextoResumo(KbDoPlano(plano, FContexto.FDirDestino), TempoDecorrido(cronometro));
    FHost.Status(resumo);
    FResumo = resumo;
    FEtapas.HibernarAoFinalizar(FTrabalho, FHost);
    if (Cancelado() && !FErro.CancelamentoRegistrado()) {
        FErro.Adicionar(QStringLiteral("Backup cancelado pelo usuário."));
    }
    FErro.Substituir(FEtapas.LimparErros7Zip(FErro.Texto()));
    bool comErros = !FErro.Vazio();
    if (comErros) {
        FHost.Mensagem(FErro.Texto());
    }
    if (RepetirCopias(plano)) {
        // The retry showed its copies on the status line; the run's summary
        // is what stays there.
        FHost.Status(resumo);
    }
    FHistorico.RegistrarArquivos(plano, FContexto.FDirDestino, *FDestinos, FEnvios, Cancelado(),
                                 FProvaFalhou);
    comErros = !DeletarLocais(plano) || comErros;
    // The record was taken while the archives were all there (their sizes
    // and sums need them); the ones deleted now live only elsewhere.
    FHistorico.RegistrarDelecaoLocal(FContexto.FDirDestino);
    // Only now: while the run could still copy, send or retry, an earlier
    // archive under the name of one it failed to make would have passed for
    // this run's.
    FAnteriores->Restaurar();
    FCopiasAnteriores->Restaurar();
    // Only after a run without a single error line: a run that failed
    // anywhere removes nothing old.
    if (!comErros && FErro.Vazio() && !Cancelado()) {
        ReterAntigos(plano);
        // Its lines come after the run showed its errors; they are failures
        // all the same, for the person at the window, the history's code and
        // the alert: a pruning that fails every night fills the disk.
        if (!FErro.Vazio()) {
            FHost.Mensagem(FErro.Texto());
            comErros = true;
        }
    }
    qCDebug(LogExecucao) << "fim:" << (comErros ? "com erros" : "sem erros")
                         << (Cancelado() ? "(cancelada)" : "");
    return comErros ? TnResultadoExecucao::ComErros : TnResultadoExecucao::Sucesso;
}

} // namespace tn::tornivo
