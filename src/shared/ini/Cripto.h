#pragma once
// Passwords kept in settings files. The stored text must stay readable by the
// installations that already hold such files, so the scheme is fixed: Triple
// DES in 8-bit cipher feedback, keyed by the SHA-1 digest of a passphrase,
// stored in Base64. It hides a password from a casual look at the file; it is
// not protection against someone who has the program.

#include <QByteArray>

namespace tn {

// The passphrase the key is derived from. Default: bytes 2F 05 26 3F 1B 04;
// an empty one restores the default.
// Settings written with one passphrase are read only with the same one.
void DefinirFrasePasse(const QByteArray& frase);
QByteArray FrasePasse();
QByteArray FrasePassePadrao();

// 8-bit text (already in the code page of the file) to its stored text, which
// holds only Base64 characters. Equal texts give equal stored texts.
QByteArray Criptografar(const QByteArray& texto);

// The stored text back to the 8-bit text. Never fails: Base64 is read in whole
// groups of four (a shorter rest is ignored, characters outside the alphabet
// count as zero bits), and a text written with another passphrase gives
// meaningless bytes. Both throw tn::TnErro only when the cipher library
// cannot run at all.
QByteArray Descriptografar(const QByteArray& armazenado);

} // namespace tn
