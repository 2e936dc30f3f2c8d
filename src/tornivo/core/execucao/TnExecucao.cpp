#include "tornivo/core/execucao/TnExecucao.h"

#include "shared/arquivo/ArquivoExclusivo.h"
#include "shared/programa/TnErro.h"
#include "shared/tempo/TCronometro.h"
#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/aviso/TnSemTabelasAviso.h"
#include "tornivo/core/conferencia/TnConferenciaArquivos.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/execucao/LinhaComando.h"
#include "tornivo/core/execucao/LogExecucao.h"
#include "tornivo/core/execucao/Resumo.h"
#include "tornivo/core/execucao/TnArquivosAnteriores.h"
#include "tornivo/core/execucao/TnTravaTrabalho.h"
#include "tornivo/core/historico/ResumoHistorico.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/pacote/TnZipBackup.h"
#include "tornivo/core/retencao/TnEtapaRetencao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tn::tornivo {

TnExecucao::TnExecucao(TnHostExecucao& host, TnEtapasExecucao etapas)
    : FHost(host), FEtapas(std::move(etapas)), FContexto(host, FCancelamento, FErro),
      FDestinos(std::make_unique<TnDestinos>(QStringList())),
      FZip(std::make_unique<TnZipBackup>()) {
    FContexto.DefinirGravarAviso(
        [this](const QString& titulo, const QString& mensagem) { GravarAviso(titulo, mensagem); });
}

TnExecucao::~TnExecucao() = default;

TnZipBackup& TnExecucao::Zip() {
    return *FZip;
}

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

void TnExecucao::GravarAviso(const QString& titulo, const QString& mensagem) {
    if (FSemTabelasAviso) {
        return;
    }
    // The run holds the real password already: nothing to show or hide.
    const TnDadosBase base = FTrabalho.Bases.isEmpty() ? TnDadosBase() : FTrabalho.Bases.first();
    // A notice is a side step: the backup it reports on goes on without it.
    try {
        FEtapas.GravarErro(base.EditServidor, base.EditPorta, base.EditBase, base.EditUser,
                           base.EditSenha, titulo, mensagem);
    } catch (const TnSemTabelasAviso& e) {
        FSemTabelasAviso = true;
        FContexto.Nota(e.Mensagem() +
                       QStringLiteral(" Os avisos deste backup não foram gravados."));
    } catch (const TnErro& e) {
        qCWarning(LogExecucao).noquote() << "aviso não gravado:" << titulo;
        FErro.Adicionar(QStringLiteral("Aviso não gravado (") + titulo + QStringLiteral("): ") +
                        e.Mensagem());
    }
}

void TnExecucao::ProvarDumps(const QStringList& dumps) {
    QList<TnProvaDump> provas;
    if (FTrabalho.CheckBoxTestarRestauracao && !Cancelado()) {
        Etapa(QStringLiteral("Testando a restauração"));
        provas = FEtapas.ProvarRestauracao(FContexto, FTrabalho, dumps);
    }
    for (qsizetype i = 0; i < dumps.size(); ++i) {
        TnDumpHistorico d;
        d.Base = i < FTrabalho.Bases.size() ? FTrabalho.Bases[i].AsText(false) : QString();
        d.Arquivo = dumps[i];
        if (i < provas.size() && provas[i].Testado) {
            const TnProvaDump& p = provas[i];
            d.Tabelas = p.Tabelas;
            d.Registros = p.Registros;
            d.Detalhe = p.Linha;
            d.Prova = p.Conferido ? TnResultadoProva::Conferido : TnResultadoProva::Falhou;
            if (!p.Conferido) {
                FProvaFalhou = true;
                FErro.Adicionar(p.Linha);
            }
        }
        FColeta.AdicionarDump(d);
    }
}

void TnExecucao::RegistrarArquivos(const TnPlanoBackup& plano) {
    for (qsizetype g = 0; g < plano.size(); ++g) {
        for (const QString& nome : plano[g].FileBackup) {
            TnArquivoHistorico a;
            a.Nome = nome;
            const QString local = FContexto.FDirDestino + nome;
            if (QFileInfo::exists(local)) {
                a.Destinos << FContexto.FDirDestino;
            }
            for (int i = 1; i < FDestinos->Linhas().size(); ++i) {
                if (FDestinos->Copiado(i, nome)) {
                    a.Destinos << FDestinos->Linhas().at(i);
                }
            }
            a.Ftp = FTrabalho.CheckBoxCopiarServidor && !FFtpFalhou && !Cancelado();
            a.Email = FTrabalho.CheckBoxEnviarEmail && !FEmailFalhou && !Cancelado();
            a.Sftp = FTrabalho.CheckBoxCopiarSftp && !FSftpFalhou && !Cancelado();
            a.S3 = FTrabalho.CheckBoxCopiarS3 && !FS3Falhou && !Cancelado();
            a.NaoComprovado = g == 0 && FProvaFalhou;
            a.Comprovado = g == 0 && !FProvaFalhou && FColeta.Registro().Testado();
            FColeta.AdicionarArquivo(local, a);
        }
    }
}

void TnExecucao::Encerrar(int codigoSaida, const QString& erros) {
    QStringList falhas;
    if (const QString f = FColeta.Encerrar(codigoSaida, erros, FContexto.Notas()); !f.isEmpty()) {
        falhas << f;
    }
    TnFimParaAlerta fim;
    fim.Trabalho = FNomeTrabalho;
    fim.Automatico = FContexto.FModoAutomatico;
    fim.Inicio = FColeta.Registro().Inicio;
    fim.CodigoSaida = codigoSaida;
    fim.Erros = FColeta.Registro().Erros;
    fim.Notas = FColeta.Registro().Notas;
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

QString TnExecucao::AtrasoDoAgendamento(const QString& arquivoTrabalho) {
    if (!FColeta.Ativa() || !FEtapas.TarefaAgendada) {
        return {};
    }
    QList<TnRegistroExecucao> registros;
    try {
        registros = FColeta.Historico()->Ler();
    } catch (const TnErro& e) {
        qCWarning(LogExecucao).noquote() << e.Mensagem();
        return {};
    }
    // A job that never ran has nothing to be late against; the scheduler
    // is not even asked.
    if (registros.isEmpty()) {
        return {};
    }
    const std::optional<TnTarefaAgendada> tarefa = FEtapas.TarefaAgendada(arquivoTrabalho);
    return tarefa ? AvisoAgendaAtrasada(*tarefa, registros, TnRelogio::Agora()) : QString();
}

TnConferenciaArquivos TnExecucao::Conferencia() const {
    // The ZIP packer's index of the archives it made in this run lets the
    // read-back inflate their large entries on every processor.
    return TnConferenciaArquivos(FPrograma7Zip,
                                 [this](const QString& nome) { return FZip->Indice(nome); });
}

void TnExecucao::ConferirCopias(const TnPlanoBackup& plano) {
    const auto ruins = Conferencia().ConferirCopias(
        plano, FDestinos->Linhas(),
        [this](int i, const QString& nome) { return FDestinos->Copiado(i, nome); }, FContexto);
    for (const auto& r : ruins) {
        for (const QString& n : r.Nomes) {
            FDestinos->Desfazer(r.Linha, n);
        }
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

TnCompactador& TnExecucao::EscolherCompactador() {
    F7Zip.reset();
    if (!FTrabalho.CheckBoxUsar7Zip) {
        FZip->DefinirExclusoes(FTrabalho.MemoExclusao);
        return *FZip;
    }
    const QString programa = FEtapas.Localizar7Zip();
    FPrograma7Zip = programa;
    if (programa.isEmpty()) {
        throw TnErro(Texto7ZipNaoEncontrado());
    }
    F7Zip = FEtapas.Compactador7Zip(programa, LinhasDoTexto(FTrabalho.MemoExclusao));
    return *F7Zip;
}

void TnExecucao::Planejar(TnPlanoBackup& plano, const QStringList& dumps) {
    plano.append(TBackupFile());
    for (const QString& dump : dumps) {
        plano.first().BackupItems.append(TBackupItem::DoTexto(dump));
    }
    QString mascara = FTrabalho.EditMascara;
    const QString carimbo = NomePelaMascara(mascara, TnRelogio::Agora());
    AlterarCampo("EditMascara", &TnTrabalho::EditMascara, mascara);
    const QStringList linhas = LinhasDoTexto(FTrabalho.MemoBackup);
    const QString extensao = ExtensaoBackup(FTrabalho.CheckBoxUsar7Zip);
    for (const QString& linha : linhas) {
        const QString escrito = linha.section(QLatin1Char(';'), 0, 0);
        if (linha.startsWith(QLatin1Char('_')) && escrito.contains(QLatin1Char('/'))) {
            FContexto.Nota(QStringLiteral("O nome de grupo \"") + escrito +
                           QStringLiteral("\" tem \"/\": o arquivo desse grupo se chama ") +
                           carimbo + PrefixoDoGrupo(linha) + extensao +
                           QStringLiteral(", na primeira pasta do destino."));
        }
    }
    MontarArquivosBackup(plano, linhas, carimbo, extensao);
    FAnteriores->Afastar(plano, FContexto.FDirDestino);
    RemoverGruposVazios(plano);
}

void TnExecucao::RemoverTemporariosMortos(const TnPlanoBackup& plano) {
    // What a killed run of this job was still writing (an archive, a volume,
    // a copy) waits under a temporary name in the destinations; the names of
    // earlier runs differ from this run's by their stamp.
    const QString extensao =
        FTrabalho.CheckBoxUsar7Zip ? QStringLiteral(".7z*") : QStringLiteral(".z*");
    for (const QString& linha : FDestinos->Linhas()) {
        if (linha.isEmpty() || !QFileInfo(linha).isDir()) {
            continue;
        }
        QSet<QString> padroes;
        for (const TBackupFile& grupo : plano) {
            padroes.insert(QLatin1Char('*') + grupo.Prefix + extensao);
        }
        for (const QString& padrao : padroes) {
            for (const QString& morto :
                 tn::RemoverTemporariosMortos(QDir::cleanPath(linha), padrao)) {
                FContexto.Nota(QStringLiteral("Removido o arquivo temporário de um backup "
                                              "interrompido: ") +
                               morto);
            }
        }
    }
}

void TnExecucao::ManterOuDescartarAnteriores(bool completo) {
    if (completo || Cancelado()) {
        FAnteriores->DescartarSubstituidos();
        return;
    }
    // A run of the same minute that could not make a whole archive must not
    // cost the good one an earlier run made under that name.
    RelatarMantidos(*FAnteriores);
}

void TnExecucao::RelatarMantidos(TnArquivosAnteriores& anteriores) {
    for (const QString& mantido : anteriores.Manter()) {
        FErro.Adicionar(QStringLiteral("Backup anterior de mesmo nome mantido em ") + mantido +
                        QStringLiteral(", pois este backup não ficou completo."));
    }
}

void TnExecucao::ApagarDumps(const QStringList& dumps, const TnPlanoBackup& plano) {
    // The dumps went into the first archive. When it was not made they are
    // the only backup of the databases this run made, and they stay.
    bool compactados = !plano.isEmpty() && !plano.first().FileBackup.isEmpty();
    for (const QString& nome : plano.isEmpty() ? QStringList() : plano.first().FileBackup) {
        // A folder of the user's at the archive's name is no archive.
        compactados = compactados && QFileInfo(FContexto.FDirDestino + nome).isFile();
    }
    for (const QString& dump : dumps) {
        if (compactados) {
            QFile::remove(dump);
        } else if (QFileInfo::exists(dump)) {
            FErro.Adicionar(QStringLiteral("Backup do banco mantido em ") + dump +
                            QStringLiteral(", pois não foi compactado."));
        }
    }
}

void TnExecucao::PlanejarEtapas() {
    FPlanoEtapas.clear();
    if (!FTrabalho.Bases.isEmpty()) {
        FPlanoEtapas << QStringLiteral("Backup dos bancos");
        if (FTrabalho.CheckBoxTestarRestauracao) {
            FPlanoEtapas << QStringLiteral("Testando a restauração");
        }
    }
    if (!FTrabalho.MemoLinhaComando.trimmed().isEmpty()) {
        FPlanoEtapas << QStringLiteral("Linhas de comando");
    }
    FPlanoEtapas << QStringLiteral("Compactando");
    if (LinhasDoTexto(FTrabalho.EditDestino).size() > 1) {
        FPlanoEtapas << QStringLiteral("Copiando");
    }
    if (FTrabalho.CheckBoxCopiarServidor) {
        FPlanoEtapas << QStringLiteral("FTP");
    }
    if (FTrabalho.CheckBoxCopiarS3) {
        FPlanoEtapas << QStringLiteral("S3");
    }
    if (FTrabalho.CheckBoxCopiarSftp) {
        FPlanoEtapas << QStringLiteral("SFTP");
    }
    if (FTrabalho.CheckBoxEnviarEmail) {
        FPlanoEtapas << QStringLiteral("E-mail");
    }
}

void TnExecucao::Etapa(const QString& nome) {
    const qsizetype i = FPlanoEtapas.indexOf(nome);
    if (i >= 0) {
        FHost.Etapa(static_cast<int>(i) + 1, static_cast<int>(FPlanoEtapas.size()), nome);
    }
}

void TnExecucao::Entregar(const TnPlanoBackup& plano) {
    if (!Cancelado()) {
        Etapa(QStringLiteral("Copiando"));
        FDestinos->CopiarDestinos(plano, FContexto);
        ConferirCopias(plano);
        RelatarMantidos(*FCopiasAnteriores);
    }
    if (FTrabalho.CheckBoxCopiarServidor && !Cancelado()) {
        Etapa(QStringLiteral("FTP"));
        const QString antes = FErro.Texto();
        TnConfigFTP config = TnConfigFTP::DoTrabalho(FTrabalho);
        FEtapas.EnviarFTP(FContexto, config, plano);
        AlterarCampo("EditDiretorio", &TnTrabalho::EditDiretorio, config.Diretorio);
        FFtpFalhou = FErro.Texto() != antes;
    }
    if (FTrabalho.CheckBoxCopiarS3 && !Cancelado()) {
        Etapa(QStringLiteral("S3"));
        const QString antes = FErro.Texto();
        TnConfigS3 config = TnConfigS3::DoTrabalho(FTrabalho);
        config.ArquivoTrabalho = FArquivoTrabalho;
        FEtapas.EnviarS3(FContexto, config, plano);
        FS3Falhou = FErro.Texto() != antes;
    }
    if (FTrabalho.CheckBoxCopiarSftp && !Cancelado()) {
        Etapa(QStringLiteral("SFTP"));
        const QString antes = FErro.Texto();
        FEtapas.EnviarSFTP(FContexto, TnConfigSFTP::DoTrabalho(FTrabalho), plano);
        FSftpFalhou = FErro.Texto() != antes;
    }
    if (FTrabalho.CheckBoxEnviarEmail && !Cancelado()) {
        Etapa(QStringLiteral("E-mail"));
        const QString antes = FErro.Texto();
        FEtapas.EnviarEmail(FContexto, TnConfigEmail::DoTrabalho(FTrabalho),
                            TnCorpoEmail::DoTrabalho(FTrabalho, FDestinos->Linhas()), plano);
        FEmailFalhou = FErro.Texto() != antes;
    }
}

void TnExecucao::EncerrarTrabalho(const QString& pastaAnterior) {
    FHost.Progresso(0, 0);
    FHost.Etapa(0, static_cast<int>(FPlanoEtapas.size()), QString());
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
    // for) without a failure. Deleting the only good copy of a backup would
    // lose it.
    const bool entregas = !Cancelado() && !(FTrabalho.CheckBoxCopiarServidor && FFtpFalhou) &&
                          !(FTrabalho.CheckBoxCopiarS3 && FS3Falhou) &&
                          !(FTrabalho.CheckBoxCopiarSftp && FSftpFalhou) &&
                          !(FTrabalho.CheckBoxEnviarEmail && FEmailFalhou);
    const QString& dir = FContexto.FDirDestino;
    // A backup that failed its proof of restore may be all there is; it
    // stays where it was made.
    const QStringList naoComprovados =
        FProvaFalhou && !plano.isEmpty() ? plano.first().FileBackup : QStringList();
    TnRelatorioErros mantidos;
    for (const QString& nome : NomesDoPlano(plano)) {
        if (naoComprovados.contains(nome)) {
            if (QFileInfo::exists(dir + nome)) {
                mantidos.Adicionar(QStringLiteral("Não Deletado: ") + dir + nome +
                                   QStringLiteral(" (o backup não passou no teste de "
                                                  "restauração)"));
            }
        } else if (entregas && FDestinos->Entregue(nome, FTrabalho.CheckBoxCopiarServidor ||
                                                             FTrabalho.CheckBoxCopiarS3 ||
                                                             FTrabalho.CheckBoxCopiarSftp ||
                                                             FTrabalho.CheckBoxEnviarEmail)) {
            QFile::remove(dir + nome);
        } else if (QFileInfo::exists(dir + nome)) {
            mantidos.Adicionar(QStringLiteral("Não Deletado: ") + dir + nome +
                               QStringLiteral(" (nem todas as cópias e envios deste arquivo "
                                              "foram feitos)"));
        }
    }
    if (mantidos.Vazio()) {
        return true;
    }
    FErro.Adicionar(mantidos.Texto());
    FHost.Mensagem(mantidos.Texto());
    return false;
}

void TnExecucao::ReterAntigos(const TnPlanoBackup& plano) {
    TnEntradaRetencao e;
    e.Trabalho = FTrabalho;
    e.ArquivoTrabalho = FArquivoTrabalho;
    for (const TBackupFile& g : plano) {
        e.Prefixos << g.Prefix;
        e.DaExecucao += g.FileBackup;
    }
    e.Registros = [this] {
        QList<TnRegistroExecucao> registros;
        if (FColeta.Ativa()) {
            registros = FColeta.Historico()->Ler();
        }
        registros.append(FColeta.Registro());
        return registros;
    };
    e.Agendados = FEtapas.TrabalhosAgendados;
    // A side step: whatever goes wrong in it is a line, never the run's end.
    try {
        for (const QString& linha : ReterBackups(e, FContexto)) {
            FColeta.AdicionarRemovido(linha);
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
    FColeta.Iniciar(arquivoTrabalho, automatico);
    FArquivoTrabalho = arquivoTrabalho;
    FNomeTrabalho = arquivoTrabalho.isEmpty() ? QStringLiteral("tornivo")
                                              : QFileInfo(arquivoTrabalho).completeBaseName();
    FResumo.clear();
    FAtraso = automatico ? AtrasoDoAgendamento(arquivoTrabalho) : QString();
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

TnResultadoExecucao TnExecucao::ExecutarEtapas(const TnTrabalho& trabalho, bool automatico) {
    // 1-2: a fresh error report and context, the job as it stands now, the
    // stopwatch.
    FErro.Limpar();
    FCancelamento.Limpar();
    FContexto.FDirDestino.clear();
    FContexto.FPassword.clear();
    FContexto.FModoAutomatico = automatico;
    FContexto.FLogGBak.clear();
    F7Zip.reset();
    FPrograma7Zip.clear();
    FFtpFalhou = false;
    FS3Falhou = false;
    FSftpFalhou = false;
    FEmailFalhou = false;
    FSemTabelasAviso = false;
    FProvaFalhou = false;
    FTrabalho = trabalho;
    PlanejarEtapas();
    FAnteriores = std::make_unique<TnArquivosAnteriores>();
    FCopiasAnteriores = std::make_unique<TnArquivosAnteriores>();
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
        Etapa(QStringLiteral("Backup dos bancos"));
        const QStringList dumps = FEtapas.BackupFirebird(FContexto, FTrabalho);
        qCDebug(LogExecucao) << "dumps feitos:" << dumps;
        ProvarDumps(dumps);
        ExecutarLinhasDoTrabalho();
        RemoverLinhasVaziasOrigem();
        TnCompactador& compactador = EscolherCompactador();
        // A cancelled run plans nothing: planning replaces archives of the
        // same name, which a run that packs nothing must not do.
        if (!Cancelado()) {
            Planejar(plano, dumps);
            RemoverTemporariosMortos(plano);
        }
        // A dump that failed is no file; the first archive then lacks a
        // database.
        bool completo = std::all_of(dumps.cbegin(), dumps.cend(),
                                    [](const QString& d) { return QFileInfo::exists(d); });
        if (!Cancelado()) {
            FContexto.FPassword = FTrabalho.EditSenhaZip;
            Etapa(QStringLiteral("Compactando"));
            qCDebug(LogExecucao) << "compactação:" << NomesDoPlano(plano);
            const QString antes = FErro.Texto();
            compactador.Compactar(plano, FContexto);
            if (!Cancelado()) {
                Conferencia().ConferirPacote(plano, FContexto);
            }
            completo = completo && FErro.Texto() == antes;
        }
        ManterOuDescartarAnteriores(completo);
        if (!completo && !Cancelado()) {
            // The copies of an incomplete archive must not replace good ones
            // either.
            FCopiasAnteriores->AfastarCopias(plano, FDestinos->Linhas());
        }
        ApagarDumps(dumps, plano);
        qCDebug(LogExecucao) << "entrega";
        Entregar(plano);
    } catch (const TnAbortoSilencioso&) {
        qCDebug(LogExecucao) << "interrompida por uma etapa, sem mensagem";
        FAnteriores->DescartarSubstituidos();
        FAnteriores->Restaurar();
        FCopiasAnteriores->Restaurar();
        EncerrarTrabalho(pastaAnterior);
        return TnResultadoExecucao::Interrompida;
    } catch (...) {
        FAnteriores->DescartarSubstituidos();
        FAnteriores->Restaurar();
        FCopiasAnteriores->Restaurar();
        EncerrarTrabalho(pastaAnterior);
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
    RegistrarArquivos(plano);
    comErros = !DeletarLocais(plano) || comErros;
    // Only now: while the run could still copy, send or retry, an earlier
    // archive under the name of one it failed to make would have passed for
    // this run's.
    FAnteriores->Restaurar();
    FCopiasAnteriores->Restaurar();
    // Only after a run without a single error line: a run that failed
    // anywhere removes nothing old.
    if (!comErros && FErro.Vazio() && !Cancelado()) {
        ReterAntigos(plano);
    }
    qCDebug(LogExecucao) << "fim:" << (comErros ? "com erros" : "sem erros")
                         << (Cancelado() ? "(cancelada)" : "");
    return comErros ? TnResultadoExecucao::ComErros : TnResultadoExecucao::Sucesso;
}

} // namespace tn::tornivo
