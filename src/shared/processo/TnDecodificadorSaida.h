#pragma once
// Turns a tool's output bytes into text as they arrive. Output is UTF-8 on
// this system, but tools also print names carried over from Windows: a byte
// that does not start a valid UTF-8 sequence is read as Windows-1252, so it
// shows as the character it meant rather than as a replacement mark. A
// sequence cut between two reads is held back until its rest arrives.

#include "shared/texto/CodePage.h" // CaractereWindows1252

#include <QByteArray>
#include <QString>

namespace tn {

class TnDecodificadorSaida {
public:
    // Text of the bytes given so far that form complete characters.
    QString Decodificar(const QByteArray& bytes);
    // Whatever is still held back, read byte by byte.
    QString Finalizar();

private:
    QByteArray FPendente;
};

// The whole of a byte buffer in one call.
QString DecodificarSaida(const QByteArray& bytes);

} // namespace tn
