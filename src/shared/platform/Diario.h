#pragma once
// Port: the system's journal, where an administrator looks first for what
// ran at night (journalctl --user -t tornivo). Here: sd_journal_send from
// libsystemd when the library and a running journal are there, else the
// logger program (syslog), which a system without systemd still has.

#include <QList>
#include <QPair>
#include <QString>

namespace tn {

// syslog's levels, as the journal takes them.
enum class TnPrioridadeDiario { Erro = 3, Aviso = 4, Info = 6 };

// One message under identificador (SYSLOG_IDENTIFIER), with extra fields
// (NAME=value, names in capitals) where the journal keeps them. False when
// this machine has neither a journal nor a syslog daemon (nobody could read
// it); raises tn::TnErro with a Portuguese message when one is there and
// the message could not be written.
bool EscreverDiario(const QString& identificador, TnPrioridadeDiario prioridade,
                    const QString& mensagem, const QList<QPair<QString, QString>>& campos = {});

} // namespace tn
