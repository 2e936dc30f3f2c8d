#pragma once
// The steps of a run that reach outside the engine, each behind a function
// the run calls and a test can replace: the database dumps, 7-Zip, delivery
// by FTP and by e-mail, the notices, the hibernation and the clock. Padrao()
// gives what the program uses.
//
// A step is handed the run's TnContextoEtapa (host, cancel token, error
// report, first destination, password, run mode) and its own inputs (the
// job, its configuration, the plan); none sees the run itself.

#include "shared/platform/TnAgendador.h"
#include "tornivo/core/alerta/TnAlertas.h"
#include "tornivo/core/entrega/EnviarEmail.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/entrega/EnviarS3.h"
#include "tornivo/core/entrega/EnviarSFTP.h"
#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/pacote/TnCompactador.h"
#include "tornivo/core/prova/TnProvaRestauracao.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tn::tornivo {

struct TnEtapasExecucao {
    // Dumps every database row of the job into FDirDestino + "Firebird/";
    // gives one path per row, in row order. The failures an unattended run
    // went on past are lines of the context's error report.
    std::function<QStringList(TnContextoEtapa&, const TnTrabalho&)> BackupFirebird;
    // "Testar restauração": the run's dumps (one per database row, as
    // BackupFirebird gave them) each restored into a scratch database and
    // checked; one result per dump, in that order.
    std::function<QList<TnProvaDump>(TnContextoEtapa&, const TnTrabalho&, const QStringList&)>
        ProvarRestauracao;
    // The 7-Zip program of this machine; empty when there is none.
    std::function<QString()> Localizar7Zip;
    // The 7-Zip packer over that program, with the job's exclusion masks.
    std::function<std::unique_ptr<TnCompactador>(const QString& programa,
                                                 const QStringList& exclusoes)>
        Compactador7Zip;
    // The error text without 7-Zip's progress lines and its known harmless
    // warning.
    std::function<QString(const QString&)> LimparErros7Zip;
    // Uploads the plan's archives; config.Diretorio comes back as it was
    // used (the run shows it in the job's folder field).
    std::function<void(TnContextoEtapa&, TnConfigFTP&, const TnPlanoBackup&)> EnviarFTP;
    std::function<void(TnContextoEtapa&, const TnConfigS3&, const TnPlanoBackup&)> EnviarS3;
    std::function<void(TnContextoEtapa&, const TnConfigSFTP&, const TnPlanoBackup&)> EnviarSFTP;
    std::function<void(TnContextoEtapa&, const TnConfigEmail&, const TnCorpoEmail&,
                       const TnPlanoBackup&)>
        EnviarEmail;
    // One notice in the business database (server, port, base, user,
    // password, title, text); raises tn::TnErro when it cannot be written.
    std::function<void(const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&, const QString&)>
        GravarErro;
    // With "Hibernar ao finalizar": the host's countdown, then the machine
    // goes to sleep unless someone refused; returns when it is back.
    std::function<void(const TnTrabalho&, TnHostExecucao&)> HibernarAoFinalizar;

    // Tells whoever the job asks for how the run ended (TnAlertas); the
    // error lines of the ways that failed.
    std::function<QStringList(const TnTrabalho&, const TnFimParaAlerta&, TnContextoEtapa&)> Alertar;
    // The scheduled job that runs the settings file arquivoTrabalho, when
    // there is one.
    std::function<std::optional<TnTarefaAgendada>(const QString& arquivoTrabalho)> TarefaAgendada;
    // The settings files of every scheduled job (other jobs whose archives
    // retention must leave alone).
    std::function<QStringList()> TrabalhosAgendados;

    static TnEtapasExecucao Padrao();
};

} // namespace tn::tornivo
