#pragma once
// The other jobs of this machine whose archives may lie where this job's do.
// They are known from three lists: the settings files (*.tnv) in the folder
// of this job's own file, the files the user opened or saved last, and the
// files the scheduler's jobs run. Each is read as a job: its mask, its
// groups' prefixes, both packers' extensions (it may have switched), and
// the places it delivers to.

#include "shared/platform/TnAgendador.h"
#include "tornivo/core/retencao/TnPadraoBackup.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tn::tornivo {

struct TnOutroTrabalho {
    QString Arquivo;
    QStringList Lugares; // keys of TnLugaresRetencao
    TnPadraoBackup Padrao;
};

// The settings files of the three lists that exist, each once, without
// arquivoTrabalho itself.
QStringList ArquivosDeOutrosTrabalhos(const QString& arquivoTrabalho, const QStringList& agendados);

// The settings files named in the commands of scheduled jobs.
QStringList ArquivosDasTarefas(const QList<TnTarefaAgendada>& tarefas);

// Reads every file as a job. A file that is not a job (no window section) is
// left out; one that cannot be read gives a line in erros, since the names
// it could have made are then unknown.
QList<TnOutroTrabalho> LerOutrosTrabalhos(const QStringList& arquivos, QStringList& erros);

} // namespace tn::tornivo
