#include "shared/programa/ErroSistema.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>

using namespace tn;

namespace {

bool HaLocalePortugues() {
    locale_t l = ::newlocale(LC_MESSAGES_MASK, "pt_BR.UTF-8", locale_t{});
    if (l == locale_t{}) {
        return false;
    }
    ::freelocale(l);
    return true;
}

} // namespace

// The reason is in Portuguese whatever locale the process runs in (cron
// starts it in C), when the machine has the translation; never "Windows".
TEST(ErroSistema, SystemReasonIsPortugueseWhereTheMachineHasIt) {
    const QString texto = TextoErroWindows(EACCES);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Erro 13 - "))) << texto.toStdString();
    if (HaLocalePortugues()) {
        EXPECT_EQ(texto, QStringLiteral("Erro 13 - Permissão negada"));
        EXPECT_EQ(TextoErroWindows(ENOENT),
                  QStringLiteral("Erro 2 - Arquivo ou diretório inexistente"));
    } else {
        EXPECT_EQ(texto, QStringLiteral("Erro 13 - Permission denied"));
    }
    errno = ENOSPC;
    EXPECT_TRUE(TextoUltimoErroWindows().startsWith(QStringLiteral("Erro 28 - ")));
}
