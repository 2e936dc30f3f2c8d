#include "tornivo/core/execucao/TnExecucao.h"

#include "shared/tempo/TCronometro.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/execucao/LinhaComando.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/execucao/TnArquivosAnteriores.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/execucao/Resumo.h"
#include "tornivo/core/pacote/TnZipBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

const QString kSeparador = QStringLiteral("\r\n");

} // namespace

TnExecucao::TnExecucao(TnHostExecucao& host, TnEtapasExecucao etapas)
    : FHost(host), FEtapas(std::move(etapas)),
      FDestinos(std::make_unique<TnDestinos>(QStringList())),
      FZip(std::make_unique<TnZipBackup>()) {}

TnExecucao::~TnExecucao() = default;

const QStringList& TnExecucao::Destinos() const {
    return FDestinos->Linhas();
}

TnZipBackup& TnExecucao::Zip() {
    return *FZip;
}

void TnExecucao::Cancelar() {
    if (!FTrabalhando) {
        return;
    }
    FCancelado = true;
    // The 7-Zip batch reads its own flag at its next output line.
    if (Em7Zip && !EmZip) {
        Cancel7Zip = true;
    }
}

void TnExecucao::AlterarCampo(const char* campo, QString TnTrabalho::*membro,
                              const QString& valor) {
    if (FTrabalho.*membro == valor) {
        return;
    }
    FTrabalho.*membro = valor;
    FHost.CampoAlterado(QString::fromLatin1(campo), valor);
}

void TnExecucao::LinhaSaidaGbak(const QString& linha) {
    if (!linha.isEmpty()) {
        AdicionarTexto(FLogGBak, linha, kSeparador);
    }
}

void TnExecucao::GravarAviso(const QString& titulo, const QString& mensagem) {
    // The run holds the real password already: nothing to show or hide.
    const TnDadosBase base = FTrabalho.Bases.isEmpty() ? TnDadosBase() : FTrabalho.Bases.first();
    FEtapas.GravarErro(base.EditServidor, base.EditPorta, base.EditBase, base.EditUser,
                       base.EditSenha, titulo, mensagem);
}

void TnExecucao::NormalizarDestinos() {
    const QStringList linhas = TnDestinos::NormalizarDestinos(LinhasDoTexto(FTrabalho.EditDestino));
    FDestinos = std::make_unique<TnDestinos>(linhas);
    FDirDestino = FDestinos->Primeiro();
    if (linhas != LinhasDoTexto(FTrabalho.EditDestino)) {
        AlterarCampo("EditDestino", &TnTrabalho::EditDestino, linhas.join(QLatin1Char('\n')));
    }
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
    plano.append(TBackupFile());
    for (const QString& dump : dumps) {
        plano.first().BackupItems.append(TBackupItem::DoTexto(dump));
    }
    QString mascara = FTrabalho.EditMascara;
    const QString carimbo = NomePelaMascara(mascara, FEtapas.Agora());
    AlterarCampo("EditMascara", &TnTrabalho::EditMascara, mascara);
    MontarArquivosBackup(plano, LinhasDoTexto(FTrabalho.MemoBackup), carimbo,
                         ExtensaoBackup(FTrabalho.CheckBoxUsar7Zip));
    FAnteriores->Afastar(plano, FDirDestino);
    RemoverGruposVazios(plano);
}

void TnExecucao::Compactar(TnPlanoBackup& plano) {
    FPassword = FTrabalho.EditSenhaZip;
    if (FTrabalho.CheckBoxUsar7Zip) {
        FEtapas.Compactar7Zip(*this, plano);
    } else {
        FZip->CompactarZip(*this, plano);
    }
}

void TnExecucao::ApagarDumps(const QStringList& dumps, const TnPlanoBackup& plano) {
    // The dumps went into the first archive. When it was not made they are
    // the only backup of the databases this run made, and they stay.
    bool compactados = !plano.isEmpty() && !plano.first().FileBackup.isEmpty();
    for (const QString& nome : plano.isEmpty() ? QStringList() : plano.first().FileBackup) {
        compactados = compactados && QFileInfo::exists(FDirDestino + nome);
    }
    for (const QString& dump : dumps) {
        if (compactados) {
            QFile::remove(dump);
        } else if (QFileInfo::exists(dump)) {
            AdicionarTexto(FErro,
                           QStringLiteral("Backup do banco mantido em ") + dump +
                               QStringLiteral(", pois não foi compactado."),
                           kSeparador);
        }
    }
}

void TnExecucao::Entregar(const TnPlanoBackup& plano) {
    if (!Cancelado()) {
        FDestinos->CopiarDestinos(plano, FErro, FHost, &FCancelado);
    }
    if (FTrabalho.CheckBoxCopiarServidor && !Cancelado()) {
        const QString antes = FErro;
        FEtapas.EnviarFTP(*this, plano);
        FFtpFalhou = FErro != antes;
    }
    if (FTrabalho.CheckBoxEnviarEmail && !Cancelado()) {
        const QString antes = FErro;
        FEtapas.EnviarEmail(*this, plano);
        FEmailFalhou = FErro != antes;
    }
}

void TnExecucao::EncerrarTrabalho(const QString& pastaAnterior) {
    FHost.Progresso(0, 0);
    if (QDir::currentPath() != pastaAnterior) {
        QDir::setCurrent(pastaAnterior);
    }
    FTrabalhando = false;
}

bool TnExecucao::RepetirCopias(const TnPlanoBackup& plano) {
    bool repetiu = false;
    while (!FErro.isEmpty()) {
        if (!FHost.Pergunta(FErro, QString())) {
            break;
        }
        repetiu = true;
        const QString anterior = FErro;
        // Lines of other kinds (packing, FTP, e-mail) are not retried and
        // leave the report with this answer.
        FErro.clear();
        FDestinos->RepetirCopias(anterior, plano, FErro, FHost, nullptr);
    }
    return repetiu;
}

bool TnExecucao::DeletarLocais(const TnPlanoBackup& plano) {
    if (!FTrabalho.CheckBoxDelLocal) {
        return true;
    }
    // An archive leaves the first destination only once it lives on
    // elsewhere: every copy made, and the upload and mailing (when asked
    // for) without a failure. Deleting the only good copy of a backup would
    // lose it.
    const bool entregas = !Cancelado() && !(FTrabalho.CheckBoxCopiarServidor && FFtpFalhou) &&
                          !(FTrabalho.CheckBoxEnviarEmail && FEmailFalhou);
    QString mantidos;
    for (const QString& nome : NomesDoPlano(plano)) {
        if (entregas && FDestinos->Entregue(nome)) {
            QFile::remove(FDirDestino + nome);
        } else if (QFileInfo::exists(FDirDestino + nome)) {
            AdicionarTexto(mantidos,
                           QStringLiteral("Não Deletado: ") + FDirDestino + nome +
                               QStringLiteral(" (nem todas as cópias e envios deste arquivo foram "
                                              "feitos)"),
                           kSeparador);
        }
    }
    if (mantidos.isEmpty()) {
        return true;
    }
    AdicionarTexto(FErro, mantidos, kSeparador);
    FHost.Mensagem(mantidos);
    return false;
}

TnResultadoExecucao TnExecucao::Executar(const TnTrabalho& trabalho, bool automatico) {
    // 1-2: a fresh error text, the job as it stands now, the stopwatch.
    FErro.clear();
    FLogGBak.clear();
    FLogCmd.clear();
    FBackupFileAtual = nullptr;
    FFtpFalhou = false;
    FEmailFalhou = false;
    FCancelado = false;
    FCancelamentoRegistrado = false;
    Cancel7Zip = false;
    FTrabalho = trabalho;
    FAnteriores = std::make_unique<TnArquivosAnteriores>();
    FModoAutomatico = automatico;
    FTrabalhando = true;
    const QString pastaAnterior = QDir::currentPath();
    TnPlanoBackup plano;
    TCronometro cronometro;
    IniciarCronometro(cronometro);

    try {
        NormalizarDestinos();
        const QStringList dumps = FEtapas.BackupFirebird(*this);
        if (!Cancelado() && !FTrabalho.MemoLinhaComando.isEmpty()) {
            FHost.Status(QStringLiteral("Linhas de comando"));
            ExecutarLinhasComando(
                LinhasDoTexto(FTrabalho.MemoLinhaComando), &FCancelado,
                [this](int feitas, int total) { FHost.Progresso(feitas, total); });
        }
        RemoverLinhasVaziasOrigem();
        if (FTrabalho.CheckBoxUsar7Zip && !FEtapas.Localizar7Zip(*this)) {
            throw TnErro(Texto7ZipNaoEncontrado());
        }
        // A cancelled run plans nothing: planning replaces archives of the
        // same name, which a run that packs nothing must not do.
        if (!Cancelado()) {
            Planejar(plano, dumps);
        }
        if (!Cancelado()) {
            Compactar(plano);
        }
        FAnteriores->DescartarSubstituidos();
        ApagarDumps(dumps, plano);
        Entregar(plano);
    } catch (const TnAbortoSilencioso&) {
        FAnteriores->DescartarSubstituidos();
        FAnteriores->Restaurar();
        EncerrarTrabalho(pastaAnterior);
        return TnResultadoExecucao::Interrompida;
    } catch (...) {
        FAnteriores->DescartarSubstituidos();
        FAnteriores->Restaurar();
        EncerrarTrabalho(pastaAnterior);
        throw;
    }
    EncerrarTrabalho(pastaAnterior);

    const QString resumo = TextoResumo(KbDoPlano(plano, FDirDestino), TempoDecorrido(cronometro));
    FHost.Status(resumo);
    FEtapas.HibernarAoFinalizar(FTrabalho, FHost);
    if (Cancelado() && !FCancelamentoRegistrado) {
        AdicionarTexto(FErro, QStringLiteral("Backup cancelado pelo usuário."), kSeparador);
    }
    FErro = FEtapas.LimparErros7Zip(FErro);
    bool comErros = !FErro.isEmpty();
    if (comErros) {
        FHost.Mensagem(FErro);
    }
    if (RepetirCopias(plano)) {
        // The retry showed its copies on the status line; the run's summary
        // is what stays there.
        FHost.Status(resumo);
    }
    comErros = !DeletarLocais(plano) || comErros;
    // Only now: while the run could still copy, send or retry, an earlier
    // archive under the name of one it failed to make would have passed for
    // this run's.
    FAnteriores->Restaurar();
    return comErros ? TnResultadoExecucao::ComErros : TnResultadoExecucao::Sucesso;
}

} // namespace tn::tornivo
