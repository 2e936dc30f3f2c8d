#include "shared/programa/ErroSistema.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace tn {

namespace {

// The program speaks Portuguese whatever the machine's locale, so the
// system's reason is asked in Portuguese too; a machine without that
// translation answers in the C library's English.
locale_t LocalePortugues() {
    static const locale_t local = [] {
        for (const char* nome : {"pt_BR.UTF-8", "pt_BR.utf8", "pt_PT.UTF-8", "pt_PT.utf8"}) {
            if (locale_t l = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, nome, locale_t{})) {
                return l;
            }
        }
        return ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
    }();
    return local;
}

} // namespace

QString TextoErroWindows(int codigo) {
    const locale_t local = LocalePortugues();
    const char* texto = local != locale_t{} ? ::strerror_l(codigo, local) : ::strerror(codigo);
    return QStringLiteral("Erro %1 - %2").arg(codigo).arg(QString::fromUtf8(texto));
}

QString TextoUltimoErroWindows() {
    const int codigo = errno;
    return TextoErroWindows(codigo);
}

} // namespace tn
