#pragma once
// 8-bit text as the programs meet it. Here the system's ANSI code page is
// UTF-8, but files and stored values carried over from Windows machines are
// Windows-1252; reading accepts both so that such files still load.

#include <QByteArray>
#include <QString>

namespace tn {

// True when the bytes are well-formed UTF-8 (no overlong forms, no encoded
// surrogates, nothing above U+10FFFF). The empty text is valid.
bool EhUtf8Valido(const QByteArray& bytes);

// One byte as Windows-1252 reads it.
char16_t CaractereWindows1252(unsigned char byte);

// Windows-1252 with its full table; the five unassigned bytes (81 8D 8F 90 9D)
// map to the C1 controls of the same value, as Windows itself does.
QString DeWindows1252(const QByteArray& bytes);

// Characters Windows-1252 cannot hold become '?'.
QByteArray ParaWindows1252(const QString& texto);

// True when every character of texto has a Windows-1252 byte.
bool CabeEmWindows1252(const QString& texto);

// The system ANSI code page: valid UTF-8 is read as UTF-8, anything else as
// Windows-1252, so no byte sequence is ever rejected.
QString DeAnsi(const QByteArray& bytes);

// The system ANSI code page for writing: UTF-8.
QByteArray ParaAnsi(const QString& texto);

} // namespace tn
