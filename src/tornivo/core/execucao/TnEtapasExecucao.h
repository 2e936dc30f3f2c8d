#pragma once
// The steps of a run that reach outside the engine, each behind a function
// the run calls and a test can replace: the database dumps, 7-Zip, delivery
// by FTP and by e-mail, the notices, the hibernation and the clock. Padrao()
// gives what the program uses.

#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tn::tornivo {

class TnExecucao;

struct TnEtapasExecucao {
    // Dumps every database row into FDirDestino + "Firebird/"; gives one
    // path per row, in row order.
    std::function<QStringList(TnExecucao&)> BackupFirebird;
    // True when the 7-Zip program was found.
    std::function<bool(TnExecucao&)> Localizar7Zip;
    std::function<void(TnExecucao&, TnPlanoBackup&)> Compactar7Zip;
    // The error text without 7-Zip's progress lines and its known harmless
    // warning.
    std::function<QString(const QString&)> LimparErros7Zip;
    std::function<void(TnExecucao&, const TnPlanoBackup&)> EnviarFTP;
    std::function<void(TnExecucao&, const TnPlanoBackup&)> EnviarEmail;
    // One notice in the business database (server, port, base, user,
    // password, title, text); raises tn::TnErro when it cannot be written.
    std::function<void(const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&, const QString&)>
        GravarErro;
    // With "Hibernar ao finalizar": the host's countdown, then the machine
    // goes to sleep unless someone refused; returns when it is back.
    std::function<void(const TnTrabalho&, TnHostExecucao&)> HibernarAoFinalizar;
    // The moment that names the run's archives.
    std::function<QDateTime()> Agora;

    static TnEtapasExecucao Padrao();
};

} // namespace tn::tornivo
