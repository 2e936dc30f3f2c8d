/*
 * Builds the run of a Firebird tool in two forms side by side: the real command, with the login in
 * its environment, and the text shown to the user, with the login as switches. The tool's name
 * decides which switches are shown, and Programa supplies what is started.
 */
#include "shared/firebird/TnFerramentaFirebird.h"

#include "shared/platform/LocaleFerramenta.h"
#include "shared/processo/LocalizarPrograma.h"

#include <QFileInfo>

namespace tn {

namespace {
bool EhGfix(const QString& nome) {
    // The folder is dropped and only the start is compared, so a path to gfix_2.5 counts as gfix
    // too.
    return QFileInfo(nome).baseName().startsWith(QLatin1String("gfix"), Qt::CaseInsensitive);
}
} // namespace

TnFerramentaFirebird::TnFerramentaFirebird(QString nome) : FNome(std::move(nome)) {}

QString TnFerramentaFirebird::Localizar() const {
    return LocalizarPrograma(FNome);
}

QString TnFerramentaFirebird::Programa() const {
    const QString c = Localizar();
    return c.isEmpty() ? FNome : c;
}

QString TnFerramentaFirebird::ChaveUsuario() const {
    return EhGfix(FNome) ? QStringLiteral("-user") : QStringLiteral("-USER");
}

QString TnFerramentaFirebird::ChaveSenha() const {
    return EhGfix(FNome) ? QStringLiteral("-password") : QStringLiteral("-PAS");
}

TnComando TnFerramentaFirebird::comando(const QStringList& argumentos, const QString& usuario,
                                        const QString& senha) const {
    TnComando c;
    c.programa = Programa();
    c.argumentos = argumentos;
    c.ambiente = AmbienteUtf8Ferramenta();
    // Starts from the name as given, not from the path that Programa found.
    QString exibicao = ArgumentoExibido(FNome);
    for (const QString& a : argumentos) {
        exibicao += QLatin1Char(' ') + ArgumentoExibido(a);
    }
    if (!usuario.isEmpty()) {
        c.ambiente.append({QStringLiteral("ISC_USER"), usuario});
        exibicao +=
            QLatin1Char(' ') + ChaveUsuario() + QLatin1Char(' ') + ArgumentoExibido(usuario);
    }
    if (!senha.isEmpty()) {
        c.ambiente.append({QStringLiteral("ISC_PASSWORD"), senha});
        // The mask is made without looking at senha, so the text shown does not depend on it.
        exibicao += QLatin1Char(' ') + ChaveSenha() + QLatin1Char(' ') + MascaraSenha();
    }
    c.exibicao = exibicao;
    return c;
}

} // namespace tn
