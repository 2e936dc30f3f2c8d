#include "fendral/core/operacao/TnVeredito.h"

#include <QStringList>

namespace tn::fendral {

namespace {
bool ContemAlgum(const QString& texto, const QStringList& trechos) {
    for (const QString& t : trechos) {
        if (texto.contains(t, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
} // namespace

TnVeredito ClassificarValidacao(const QString& impresso) {
    if (impresso.trimmed().isEmpty()) {
        return TnVeredito::Sadio;
    }
    // The engine's lock texts: another engine instance has the file, or a
    // Classic server's users keep gfix from its exclusive access, or a
    // server refuses to validate while others are attached.
    if (ContemAlgum(impresso, {QStringLiteral("already opened with engine instance"),
                               QStringLiteral("lock time-out on wait transaction"),
                               QStringLiteral("is in use"),
                               QStringLiteral("secondary server attachments cannot validate")})) {
        return TnVeredito::EmUso;
    }
    if (ContemAlgum(impresso,
                    {QStringLiteral("Permission denied"), QStringLiteral("no permission for")})) {
        return TnVeredito::SemPermissao;
    }
    if (ContemAlgum(impresso, {QStringLiteral("is not a valid database"),
                               QStringLiteral("unsupported on-disk structure")})) {
        return TnVeredito::NaoEhBanco;
    }
    return TnVeredito::Dano;
}

} // namespace tn::fendral
