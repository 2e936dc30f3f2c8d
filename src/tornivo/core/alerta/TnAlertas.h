#pragma once
// Telling someone how a run ended, so that a failure at night does not wait
// for the day the data is needed. Each way is optional and saved with the
// job:
// - an e-mail with the error list and the summary, through the job's own
//   SMTP settings, to "Avisar falhas para" or else the job's addresses,
//   when a run (from the window or unattended) ended with errors or stopped;
// - a line in the system journal for every unattended run, good or bad,
//   with the job's name, the exit code and the first error line;
// - a desktop notification when an unattended run failed;
// - the notice "Falha no backup automático" in the business database when
//   an unattended run failed, besides the notices of each dump.
// A schedule that has gone without a success for too long counts as a
// failure. A way that fails is an error line given back, never the end of
// the run.

#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tn::tornivo {

struct TnConfigAlertas {
    bool Email = false;  // CheckBoxAvisarEmail
    QString Para;        // EditAvisarFalhas; empty: the job's EditEmails
    bool Diario = true;  // CheckBoxAvisarDiario
    bool Desktop = true; // CheckBoxAvisarDesktop
    bool Base = true;    // CheckBoxAvisarBase
    static TnConfigAlertas DoTrabalho(const TnTrabalho& trabalho);
};

// How the run ended, as the alerts tell it.
struct TnFimParaAlerta {
    QString Trabalho; // the job's name (its settings file without extension)
    bool Automatico = false;
    QDateTime Inicio;
    int CodigoSaida = 0;
    QStringList Erros;
    QStringList Notas; // the run's lines that were no error
    QString Resumo;    // the summary line, when the run got that far
    QString Atraso;    // the late-schedule warning, when there is one
    bool Falhou() const { return CodigoSaida != 0 || !Atraso.isEmpty(); }
};

// The ways out, each raising tn::TnErro when it fails; a test replaces
// them, the run gives the program's own.
struct TnCanaisAlerta {
    std::function<void(const QString& para, const QString& assunto, const QString& corpo)> Email;
    std::function<void(bool falha, const QString& mensagem, const QString& trabalho, int codigo)>
        Diario;
    // False when no desktop was there to show it.
    std::function<bool(const QString& titulo, const QString& texto)> Desktop;
    std::function<void(const QString& titulo, const QString& texto)> Aviso;
};

// The title of the alerts of a failed unattended run.
QString TituloFalhaAutomatica();
QString AssuntoAlerta(const TnFimParaAlerta& fim);
QString CorpoAlerta(const TnFimParaAlerta& fim);
// The journal's line: job, exit code, first error line.
QString LinhaDiario(const TnFimParaAlerta& fim);

// Sends what the configuration asks for; the error lines of the ways that
// failed, each starting "Alerta: ".
QStringList EnviarAlertas(const TnConfigAlertas& config, const QString& emailsDoTrabalho,
                          const TnFimParaAlerta& fim, const TnCanaisAlerta& canais);

} // namespace tn::tornivo
