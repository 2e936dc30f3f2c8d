#include "shared/platform/LocaleFerramenta.h"

#include <QByteArray>
#include <QtGlobal>

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstring>

namespace tn {

namespace {
// The locale a child's LC_CTYPE comes from, by the variables' precedence.
QByteArray LocaleHerdado() {
    for (const char* nome : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QByteArray v = qgetenv(nome);
        if (!v.isEmpty()) {
            return v;
        }
    }
    return QByteArrayLiteral("C");
}

bool LeUtf8(const QByteArray& nome) {
    const locale_t l = newlocale(LC_CTYPE_MASK, nome.constData(), static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
        return false;
    }
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0;
    freelocale(l);
    return utf8;
}
} // namespace

QList<QPair<QString, QString>> AmbienteUtf8Ferramenta() {
    if (LeUtf8(LocaleHerdado())) {
        return {};
    }
    // C.UTF-8 ships with the C library itself, so it is there even where no
    // locale was ever generated. LC_ALL, because it overrides the others.
    return {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
}

void GarantirLocaleUtf8() {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

} // namespace tn
