/*
 * Judges a file by its first 20 bytes and its length, without asking a Firebird server. The checks
 * run from cheapest to last: readable, long enough for the fields, a plausible header page, then
 * whole pages. The first one that fails ends the test through Falha, which fills the reason only
 * if the caller wants it.
 */
#include "shared/firebird/ArquivoBase.h"

#include <QFile>
#include <QtEndian>

namespace tn {

namespace {
bool Falha(QString* motivo, const QString& texto) {
    if (motivo != nullptr) {
        *motivo = texto;
    }
    return false;
}
} // namespace

bool ArquivoBaseCompleto(const QString& caminho, QString* motivo) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        return Falha(motivo, QStringLiteral("o arquivo ") + caminho +
                                 QStringLiteral(" não pode ser lido: ") + f.errorString());
    }
    const QByteArray cabecalho = f.read(20);
    if (cabecalho.size() < 20) {
        return Falha(motivo, QStringLiteral("o arquivo ") + caminho +
                                 QStringLiteral(" está vazio ou incompleto"));
    }
    const auto* bytes = reinterpret_cast<const uchar*>(cabecalho.constData());
    const quint16 pagina = qFromLittleEndian<quint16>(bytes + 16);
    const quint16 ods = qFromLittleEndian<quint16>(bytes + 18);
    // Page type 1 is the header page; the high bit marks Firebird's own
    // on-disk structures (version 10 and later).
    const bool potencia = pagina >= 1024 && (pagina & (pagina - 1)) == 0;
    // A page size of 8192 passes because 8192 & 8191 is 0. A structure word of 0x800C has the high
    // bit set and 12 in the rest, so it passes too.
    if (bytes[0] != 1 || !potencia || (ods & 0x8000) == 0 || (ods & 0x7fff) < 10) {
        return Falha(motivo, QStringLiteral("o arquivo ") + caminho +
                                 QStringLiteral(" não é uma base de dados Firebird completa"));
    }
    // A database is never shorter than a few pages, and always whole pages.
    if (f.size() < 4 * static_cast<qint64>(pagina) || f.size() % pagina != 0) {
        // With pages of 8192 the least length is 32768; 40000 bytes leave 7232 over and are
        // refused.
        return Falha(motivo, QStringLiteral("o arquivo ") + caminho +
                                 QStringLiteral(" está incompleto (tamanho ") +
                                 QString::number(f.size()) + QStringLiteral(" bytes)"));
    }
    return true;
}

} // namespace tn
