#pragma once
// One job of ours as a line of a crontab:
//
//   10 12 * * * umask 077; if [ -x /opt/tornivo/tornivo ]; then cd /opt/tornivo/ &&
//       /opt/tornivo/tornivo /b/diario.tnv /auto >>/b/diario.log 2>&1;
//       else echo '...' | { cat 2>/dev/null >>/b/diario.log || logger -t tornivo; };
//       fi # tornivo: diario / backup mirvane
//
// (one line). Cron hands the text after the five schedule fields to /bin/sh,
// so every word is quoted for the shell, and the trailing shell comment is
// the tag that names the job. Cron itself reads the text first: an
// unescaped "%" ends the command and a backslash escapes "%" and itself, so
// those two are escaped over the whole text. A job name never holds "/"
// (it is a file's name), which is why it can end the tag before the comment.
//
// Cron silently cuts commands longer than 999 bytes and reads a line break as
// the end of the job; both are refused here with a message instead.

#include "shared/platform/TnAgendador.h"

#include <QString>

#include <optional>

namespace tn {

// The marker that starts the tag comment of our lines.
inline constexpr char TnMarcaCrontab[] = "# tornivo: ";

// A word as the shell reads it back unchanged: as it is when it holds only
// characters the shell takes literally, else in single quotes.
QString CitarShell(const QString& palavra);

// Cron's escapes applied to a text, and undone as cron undoes them (the
// command ends at an unescaped "%").
QString EscaparCron(const QString& texto);
QString DesfazerEscapeCron(const QString& texto);

// The shell command that runs tarefa: its folder, program, arguments and
// log; when the program is no longer there, one sentence in the log instead.
QString ComandoShell(const TnTarefaAgendada& tarefa);

// The crontab line of tarefa with its schedule, comandoBruto as the command
// text as it stands in the crontab (cron's escapes applied), and the tag.
// Raises tn::TnErro for a name or a schedule that cannot be written, or a
// command longer than cron reads.
QString MontarLinhaCrontab(const TnTarefaAgendada& tarefa, const QString& comandoBruto);

// A line read from a crontab, when it is one of our jobs.
struct TnLinhaCrontab {
    TnTarefaAgendada Tarefa;
    // The command text before the tag, as it stands in the line.
    QString ComandoBruto;
};

// Our job on linha, or nothing for any other line (comments, variables,
// everyone else's jobs).
std::optional<TnLinhaCrontab> LerLinhaCrontab(const QString& linha);

} // namespace tn
