#include "tornivo/core/execucao/TnEtapasExecucao.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/dump/BackupFirebird.h"
#include "tornivo/core/entrega/EnviarEmail.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/dump/TnEventosBackupHost.h"
#include "tornivo/core/pacote/LimparErros7Zip.h"
#include "tornivo/core/aviso/TTornivoAviso.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/entrega/TnDestinos.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/execucao/Hibernacao.h"

namespace tn::tornivo {

namespace {

const QString kSeparador = QStringLiteral("\r\n");

QStringList BackupFirebirdDoTrabalho(TnExecucao& execucao) {
    TnParametrosBackupFirebird parametros;
    parametros.Bases = execucao.Trabalho().Bases;
    parametros.FDirDestino = execucao.FDirDestino;
    parametros.FModoAutomatico = execucao.FModoAutomatico;
    parametros.CheckBoxRestore = execucao.Trabalho().CheckBoxRestore;
    parametros.Cancelar = execucao.SinalCancelamento();
    TnEventosBackupHost eventos(
        execucao.Host(),
        [&execucao](const QString& titulo, const QString& mensagem) {
            execucao.GravarAviso(titulo, mensagem);
        },
        [&execucao](const QString& linha) { execucao.LinhaSaidaGbak(linha); });
    const TnResultadoBackupFirebird r = BackupFirebird(parametros, eventos);
    // An unattended run went on past these; they are in its notices, and in
    // its error text too, so that the run does not end as if all went well.
    for (const QString& falha : r.Falhas) {
        AdicionarTexto(execucao.FErro, falha, kSeparador);
    }
    return r.Dumps;
}

bool Localizar7ZipDoSistema(TnExecucao& execucao) {
    TnCompactador7Zip compactador;
    const bool achou = compactador.Localizar7Zip();
    execucao.FFile7Zip = compactador.FFile7Zip;
    return achou;
}

void Compactar7ZipDoTrabalho(TnExecucao& execucao, TnPlanoBackup& plano) {
    TnCompactador7Zip compactador;
    compactador.FDirDestino = execucao.FDirDestino;
    compactador.FPassword = execucao.FPassword;
    compactador.Exclusoes = LinhasDoTexto(execucao.Trabalho().MemoExclusao);
    compactador.FFile7Zip = execucao.FFile7Zip;
    compactador.Em7Zip = &execucao.Em7Zip;
    compactador.Cancel7Zip = &execucao.Cancel7Zip;
    compactador.Status = [&execucao](const QString& linha) {
        execucao.Host().Status(linha);
        // The packer starts every archive with its cancel request cleared;
        // a cancelled run packs no further archive, so the request is made
        // again at the first line of each.
        if (execucao.Cancelado()) {
            execucao.Cancel7Zip = true;
        }
    };
    compactador.Compactar7Zip(plano, execucao.FErro);
    execucao.FLogCmd = compactador.FLogCmd;
    // 7-Zip's own report of the stop is "Erro 1223 ..." and "Arquivo não foi
    // criado": the run's closing line says it was the user's cancel, not a
    // fault.
}

TnEventosEntrega EventosDaExecucao(TnExecucao& execucao, qint64& maximo) {
    TnEventosEntrega eventos;
    eventos.Status = [&execucao](const QString& texto) { execucao.Host().Status(texto); };
    eventos.InicioProgresso = [&execucao, &maximo](qint64 m) {
        maximo = m;
        execucao.Host().Progresso(0, m);
    };
    eventos.Progresso = [&execucao, &maximo](qint64 n) { execucao.Host().Progresso(n, maximo); };
    eventos.Cancelar = execucao.SinalCancelamento();
    return eventos;
}

void EnviarEmailDoTrabalho(TnExecucao& execucao, const TnPlanoBackup& plano) {
    const TnTrabalho& t = execucao.Trabalho();
    TnConfigEmail config;
    config.Host = t.EditEmailHost;
    config.Usuario = t.EditEmailUsuario;
    config.Senha = t.EditEmailSenha;
    config.Emails = t.EditEmails;
    config.DividirAnexo = t.EditDivdirAnexo;
    config.UsarTLS = t.CheckBoxEmailTls;
    TnCorpoEmail corpo;
    for (const TnDadosBase& base : t.Bases) {
        corpo.BasesComoTexto += base.AsText(false) + kSeparador;
    }
    corpo.Fontes = LinhasDoTexto(t.MemoBackup);
    corpo.Exclusoes = LinhasDoTexto(t.MemoExclusao);
    corpo.Destinos = execucao.Destinos();
    qint64 maximo = 0;
    EnviarEmail(NomesDoPlano(plano), execucao.FDirDestino, config, corpo, execucao.FErro,
                EventosDaExecucao(execucao, maximo));
}

void EnviarFTPDoTrabalho(TnExecucao& execucao, const TnPlanoBackup& plano) {
    const TnTrabalho& t = execucao.Trabalho();
    TnConfigFTP config;
    config.Host = t.EditHost;
    config.Diretorio = t.EditDiretorio;
    config.Usuario = t.EditUsuario;
    config.Senha = t.EditSenhaServidor;
    config.ModoPassivo = t.CheckBoxModoPassivo;
    config.UsarTLS = t.CheckBoxFtpTls;
    qint64 maximo = 0;
    TnEventosEntrega eventos = EventosDaExecucao(execucao, maximo);
    eventos.EmAndamento = &execucao.EmFTP;
    EnviarFTP(NomesDoPlano(plano), execucao.FDirDestino, config, execucao.FErro, eventos);
    if (config.Diretorio != t.EditDiretorio) {
        execucao.AlterarCampo("EditDiretorio", &TnTrabalho::EditDiretorio, config.Diretorio);
    }
}

} // namespace

TnEtapasExecucao TnEtapasExecucao::Padrao() {
    TnEtapasExecucao e;
    e.BackupFirebird = BackupFirebirdDoTrabalho;
    e.Localizar7Zip = Localizar7ZipDoSistema;
    e.Compactar7Zip = Compactar7ZipDoTrabalho;
    e.LimparErros7Zip = tn::tornivo::LimparErros7Zip;
    e.EnviarFTP = EnviarFTPDoTrabalho;
    e.EnviarEmail = EnviarEmailDoTrabalho;
    e.GravarErro = TTornivoAviso::GravarErro;
    e.HibernarAoFinalizar = tn::tornivo::HibernarAoFinalizar;
    e.Agora = [] { return QDateTime::currentDateTime(); };
    return e;
}

} // namespace tn::tornivo
