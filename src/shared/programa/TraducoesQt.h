#pragma once
// Qt's own texts (the file picker's "Look in:", "Cancel", the context menu
// of a field) in the user's language, from the translations the system has
// installed (package qt6-translations-l10n). Without them Qt stays in
// English; nothing else changes.

#include <QLocale>

namespace tn {

// Installs Qt's translations for locale into the running application;
// false when the system has none for it. Call once, after the application
// object exists.
bool InstalarTraducoesQt(const QLocale& locale = QLocale::system());

} // namespace tn
