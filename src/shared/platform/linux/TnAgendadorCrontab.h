#pragma once
// The scheduler as one user's crontab, through the crontab command of the
// cron package (it writes cron's spool, so no running daemon is needed to
// store a job; cron runs it once it runs).
//
// Every change reads the whole crontab, replaces or removes only the line
// tagged with our job's name and installs the result in one step (crontab
// replaces its spool file by renaming): every other line, comment and
// variable stays exactly as it was, byte for byte. A crontab that cannot be
// read is never written back.

#include "shared/platform/TnAgendador.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tn {

class TnAgendadorCrontab : public TnAgendador {
public:
    // programa: the crontab command (a path or a name on PATH). usuario: whose
    // crontab ("crontab -u", which only root may use for others); empty for
    // the caller's own.
    explicit TnAgendadorCrontab(QString programa = QStringLiteral("crontab"), QString usuario = {});

    QList<TnTarefaAgendada> Listar() override;
    void Criar(const TnTarefaAgendada& tarefa) override;
    void Alterar(const TnTarefaAgendada& tarefa) override;
    void Excluir(const QString& nome) override;
    QString Comando(const TnTarefaAgendada& tarefa) const override;
    QString Descricao() const override;
    QString Explicacao() const override;

    // The crontab as it stands, empty when the user has none.
    QByteArray Ler();

private:
    struct TnSaida {
        bool iniciou = false;
        bool terminou = false;
        int codigo = -1;
        QByteArray saida;
        QByteArray erro;
        QString motivo; // why it did not start or end
    };

    TnSaida Executar(const QStringList& argumentos, const QByteArray& entrada = {}) const;
    void Gravar(const QList<QByteArray>& linhas);
    QString Descrever(const TnSaida& s) const;
    // The index of the line of our job nome, or -1.
    static qsizetype LinhaDaTarefa(const QList<QByteArray>& linhas, const QString& nome);

    QString FPrograma;
    QString FUsuario;
};

} // namespace tn
