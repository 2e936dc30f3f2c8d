/*
 * Turns the end of a run into texts and hands them to the ways that both the job's settings and
 * the caller's channels provide. EnviarAlertas narrows step by step: the journal line first, then
 * out if nothing failed, then e-mail, then out if the run was attended, then desktop and database
 * notice. Each way runs through Tentar, which turns a TnErro into a line of the returned list, so
 * the next way still gets its turn.
 */
#include "tornivo/core/alerta/TnAlertas.h"

#include "shared/programa/TnErro.h"
#include "tornivo/core/alerta/LogAlerta.h"

namespace tn::tornivo {

namespace {

QString Sep() {
    return QStringLiteral("\r\n");
}

// The late-schedule text comes before the error list. Blank entries are skipped, so Erros of ""
// and " x " gives "x"; with nothing to tell the result is empty.
QString PrimeiroErro(const TnFimParaAlerta& fim) {
    if (!fim.Atraso.isEmpty()) {
        return fim.Atraso;
    }
    for (const QString& e : fim.Erros) {
        if (!e.trimmed().isEmpty()) {
            return e.trimmed();
        }
    }
    return {};
}

// Codes other than 0 and 1 all read as a stopped run, negative ones included.
QString Resultado(int codigo) {
    switch (codigo) {
    case 0:
        return QStringLiteral("concluído sem erros");
    case 1:
        return QStringLiteral("concluído com erros");
    default:
        return QStringLiteral("parou com erro");
    }
}

// A channel has to report failure as TnErro: only that type becomes a line here, and another
// exception passes on to the caller of EnviarAlertas.
void Tentar(QStringList& falhas, const char* via, const std::function<void()>& f) {
    if (!f) {
        return;
    }
    try {
        f();
    } catch (const TnErro& e) {
        falhas << QStringLiteral("Alerta: ") + QLatin1String(via) + QStringLiteral(": ") +
                      e.Mensagem();
        qCWarning(LogAlerta).noquote() << falhas.last();
    }
}

} // namespace

TnConfigAlertas TnConfigAlertas::DoTrabalho(const TnTrabalho& t) {
    TnConfigAlertas c;
    c.Email = t.CheckBoxAvisarEmail;
    c.Para = t.EditAvisarFalhas;
    c.Diario = t.CheckBoxAvisarDiario;
    c.Desktop = t.CheckBoxAvisarDesktop;
    c.Base = t.CheckBoxAvisarBase;
    return c;
}

QString TituloFalhaAutomatica() {
    return QStringLiteral("Falha no backup automático");
}

QString AssuntoAlerta(const TnFimParaAlerta& fim) {
    return QStringLiteral("Tornivo: falha no backup ") + fim.Trabalho;
}

QString CorpoAlerta(const TnFimParaAlerta& fim) {
    QString corpo =
        QStringLiteral("O backup \"") + fim.Trabalho + QStringLiteral("\" (") +
        (fim.Automatico ? QStringLiteral("agendado") : QStringLiteral("na janela")) +
        QStringLiteral(") iniciado em ") + fim.Inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
        QStringLiteral(" terminou com o código ") + QString::number(fim.CodigoSaida) +
        QStringLiteral(" (") + Resultado(fim.CodigoSaida) + QStringLiteral(").") + Sep();
    // Each optional part opens with its own line break, which leaves a blank line before it; an
    // empty part leaves neither heading nor gap.
    if (!fim.Atraso.isEmpty()) {
        corpo += Sep() + fim.Atraso + Sep();
    }
    if (!fim.Erros.isEmpty()) {
        corpo += Sep() + QStringLiteral("Erros:") + Sep() + fim.Erros.join(Sep()) + Sep();
    }
    if (!fim.Notas.isEmpty()) {
        corpo += Sep() + QStringLiteral("Notas:") + Sep() + fim.Notas.join(Sep()) + Sep();
    }
    if (!fim.Resumo.isEmpty()) {
        corpo += Sep() + fim.Resumo + Sep();
    }
    return corpo;
}

QString LinhaDiario(const TnFimParaAlerta& fim) {
    QString linha = QStringLiteral("Trabalho ") + fim.Trabalho + QStringLiteral(": código ") +
                    QString::number(fim.CodigoSaida) + QStringLiteral(", ") +
                    Resultado(fim.CodigoSaida);
    // A run "Loja" that stopped with code 2 and first error "x" gives "Trabalho Loja: código 2,
    // parou com erro: x"; without an error text the line ends after the result.
    const QString primeiro = PrimeiroErro(fim);
    if (!primeiro.isEmpty()) {
        linha += QStringLiteral(": ") + primeiro;
    }
    return linha;
}

QStringList EnviarAlertas(const TnConfigAlertas& config, const QString& emailsDoTrabalho,
                          const TnFimParaAlerta& fim, const TnCanaisAlerta& canais) {
    QStringList falhas;
    // Stands before the test of Falhou because good unattended runs are recorded too.
    if (fim.Automatico && config.Diario && canais.Diario) {
        Tentar(falhas, "diário do sistema", [&] {
            canais.Diario(fim.Falhou(), LinhaDiario(fim), fim.Trabalho, fim.CodigoSaida);
        });
    }
    // Code 0 with a late-schedule text still counts as failed and goes on.
    if (!fim.Falhou()) {
        return falhas;
    }
    if (config.Email && canais.Email) {
        Tentar(falhas, "email", [&] {
            // An address field holding only blanks counts as empty and falls back to the job's
            // addresses.
            const QString para = config.Para.trimmed().isEmpty() ? emailsDoTrabalho.trimmed()
                                                                 : config.Para.trimmed();
            if (para.isEmpty()) {
                // Thrown inside Tentar, so a missing address ends as an error line and the other
                // ways go on.
                throw TnErro(QStringLiteral("nenhum endereço em \"Avisar falhas para\" nem nos "
                                            "emails do trabalho."));
            }
            canais.Email(para, AssuntoAlerta(fim), CorpoAlerta(fim));
        });
    }
    if (!fim.Automatico) {
        return falhas;
    }
    if (config.Desktop && canais.Desktop) {
        // The channel's bool is dropped: having no desktop to show the notice adds no error line.
        Tentar(falhas, "área de trabalho",
               [&] { canais.Desktop(TituloFalhaAutomatica(), LinhaDiario(fim)); });
    }
    if (config.Base && canais.Aviso) {
        Tentar(falhas, "aviso no banco", [&] {
            // Shorter than the e-mail: errors and delay, but neither notes nor summary.
            QString texto = QStringLiteral("O backup automático \"") + fim.Trabalho +
                            QStringLiteral("\" terminou com o código ") +
                            QString::number(fim.CodigoSaida) + QStringLiteral(".");
            if (!fim.Atraso.isEmpty()) {
                texto += Sep() + fim.Atraso;
            }
            if (!fim.Erros.isEmpty()) {
                texto += Sep() + fim.Erros.join(Sep());
            }
            canais.Aviso(TituloFalhaAutomatica(), texto);
        });
    }
    return falhas;
}

} // namespace tn::tornivo
