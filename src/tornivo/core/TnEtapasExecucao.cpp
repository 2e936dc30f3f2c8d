#include "tornivo/core/TnEtapasExecucao.h"

#include "shared/Erro.h"
#include "shared/Texto.h"
#include "shared/platform/Energia.h"
#include "tornivo/core/EnviarFTP.h"
#include "tornivo/core/TnDestinos.h"
#include "tornivo/core/TnExecucao.h"

#include <QDir>

namespace tn {

namespace {

const QString kSeparador = QStringLiteral("\r\n");

// NOT BUILT YET: the gbak dumps. Until they come, a job with database rows
// is told in its error text that its databases were not copied, so the run
// cannot pass for a complete backup.
QStringList BackupFirebirdAusente(TnExecucao& execucao) {
    // What the step does whatever the rows: its folder, and with it the
    // first destination the archives go to.
    QDir().mkpath(execucao.FDirDestino + QStringLiteral("Firebird/"));
    if (!execucao.Trabalho().Bases.isEmpty()) {
        AdicionarTexto(execucao.FErro,
                       QStringLiteral("Backup: a cópia dos bancos de dados com gbak ainda não "
                                      "está disponível nesta versão do Tornivo; nenhum banco "
                                      "foi copiado."),
                       kSeparador);
    }
    return {};
}

// NOT BUILT YET: packing with 7-Zip. The run stops before packing, as it
// does when 7-Zip is missing, with a message that says why.
[[noreturn]] void SemSeteZip() {
    throw Erro(QStringLiteral("A compactação com 7-Zip ainda não está disponível nesta versão do "
                              "Tornivo. Desmarque \"Usar 7 Zip\" para compactar em ZIP. Nenhum "
                              "backup foi feito."));
}

// NOT BUILT YET: e-mail delivery. The run says that nothing was mailed.
void EnviarEmailAusente(TnExecucao& execucao, const TnPlanoBackup&) {
    AdicionarTexto(execucao.FErro,
                   QStringLiteral("Email: o envio por e-mail ainda não está disponível nesta "
                                  "versão do Tornivo; nada foi enviado."),
                   kSeparador);
}

// NOT BUILT YET: notices in the business database.
void GravarErroAusente(const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&, const QString&) {
    throw Erro(QStringLiteral("Os avisos no banco de dados ainda não estão disponíveis nesta "
                              "versão do Tornivo."));
}

void EnviarFTPDoTrabalho(TnExecucao& execucao, const TnPlanoBackup& plano) {
    const TnTrabalho& t = execucao.Trabalho();
    TConfigFTP config;
    config.Host = t.EditHost;
    config.Diretorio = t.EditDiretorio;
    config.Usuario = t.EditUsuario;
    config.Senha = t.EditSenhaServidor;
    config.ModoPassivo = t.CheckBoxModoPassivo;
    config.UsarTLS = t.CheckBoxFtpTls;
    qint64 maximo = 0;
    TEventosEntrega eventos;
    eventos.Status = [&](const QString& texto) { execucao.Host().Status(texto); };
    eventos.InicioProgresso = [&](qint64 m) {
        maximo = m;
        execucao.Host().Progresso(0, m);
    };
    eventos.Progresso = [&](qint64 n) { execucao.Host().Progresso(n, maximo); };
    eventos.Cancelar = execucao.SinalCancelamento();
    eventos.EmAndamento = &execucao.EmFTP;
    EnviarFTP(NomesDoPlano(plano), execucao.FDirDestino, config, execucao.FErro, eventos);
    if (config.Diretorio != t.EditDiretorio) {
        execucao.AlterarCampo("EditDiretorio", &TnTrabalho::EditDiretorio, config.Diretorio);
    }
}

} // namespace

TnEtapasExecucao TnEtapasExecucao::Padrao() {
    TnEtapasExecucao e;
    e.BackupFirebird = BackupFirebirdAusente;
    e.Localizar7Zip = [](TnExecucao&) -> bool { SemSeteZip(); };
    e.Compactar7Zip = [](TnExecucao&, TnPlanoBackup&) { SemSeteZip(); };
    // NOT BUILT YET: the 7-Zip output filter comes with 7-Zip packing. Until
    // then nothing is filtered; no 7-Zip output can be in the text.
    e.LimparErros7Zip = [](const QString& texto) { return texto; };
    e.EnviarFTP = EnviarFTPDoTrabalho;
    e.EnviarEmail = EnviarEmailAusente;
    e.GravarErro = GravarErroAusente;
    e.Hibernar = [] { tn::Hibernar(false); };
    e.Agora = [] { return QDateTime::currentDateTime(); };
    return e;
}

} // namespace tn
