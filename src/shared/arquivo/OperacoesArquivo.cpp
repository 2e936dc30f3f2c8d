/*
 * Pulls the error lines out of a tool's report, deletes a file that may still be held, and finds
 * an unused file name. The deletion and the name search share Existe, so they agree on what counts
 * as present. The reading and the deletion report failure by throwing TnErro with a text built
 * from errno.
 */
#include "shared/arquivo/OperacoesArquivo.h"

#include "shared/programa/ErroSistema.h"
#include "shared/programa/TnErro.h"
#include "shared/texto/CodePage.h"
#include "shared/texto/Texto.h"

#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tn {

namespace {

// lstat looks at the link itself, so a dangling link counts as existing: its name is taken and it
// can be deleted. Any lstat failure, not just a missing file, reads as absent.
bool Existe(const QString& caminho) {
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

QString TextoDoArquivo(const QByteArray& bytes) {
    const auto comeca = [&bytes](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size())) {
            return false;
        }
        qsizetype i = 0;
        for (unsigned char b : bom) {
            if (static_cast<unsigned char>(bytes[i++]) != b) {
                return false;
            }
        }
        return true;
    };
    // The mark is cut off before decoding so that it does not end up as a character of the first
    // line. Bytes with no known mark, an empty file included, fall through to DeAnsi.
    if (comeca({0xEF, 0xBB, 0xBF})) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (comeca({0xFF, 0xFE})) {
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    }
    if (comeca({0xFE, 0xFF})) {
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    }
    return DeAnsi(bytes);
}

} // namespace

QString LerErrosLog(const QString& caminho) {
    QFile f(caminho);
    // Cleared so that a value left by an earlier call is not reported as the reason; if the open
    // fails without setting it, ENOENT stands in.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int e = errno != 0 ? errno : ENOENT;
        throw TnErro(TextoErroWindows(e));
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got even when it fails, so without this check a partly read
    // report could pass for one with fewer errors.
    if (f.error() != QFileDevice::NoError) {
        throw TnErro(TextoErroWindows(errno != 0 ? errno : EIO));
    }
    const QString texto = TextoDoArquivo(bytes);
    QString erros;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    while (inicio <= n) {
        qsizetype fim = inicio;
        while (fim < n && texto[fim] != QLatin1Char('\r') && texto[fim] != QLatin1Char('\n')) {
            ++fim;
        }
        const QStringView linha = QStringView(texto).mid(inicio, fim - inicio);
        if (linha.contains(QLatin1String("ERROR:"))) {
            AdicionarTexto(erros, linha.toString(), QStringLiteral("\r\n"));
        }
        if (fim >= n) {
            break;
        }
        inicio = fim + 1;
        // CR LF is one line break: in "a\r\nb" fim is 1, inicio becomes 2 and then 3. A lone CR or
        // LF ends a line as well.
        if (texto[fim] == QLatin1Char('\r') && inicio < n && texto[inicio] == QLatin1Char('\n')) {
            ++inicio;
        }
    }
    return erros;
}

void ApagarComEspera(const QString& caminho) {
    if (!Existe(caminho)) {
        return;
    }
    const QByteArray nome = QFile::encodeName(caminho);
    int ultimo = 0;
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        // The wait comes before each try, the first included, so a deletion takes at least 100 ms
        // and giving up takes about 3.1 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::unlink(nome.constData()) == 0) {
            return;
        }
        ultimo = errno;
        // Gone meanwhile (the tool removed it itself): nothing left to delete.
        if (ultimo == ENOENT) {
            return;
        }
    }
    throw TnErro(TextoErroWindows(ultimo));
}

// With x.fdb and x_1.fdb present, base "x" and extensao "fdb" give x_2.fdb. Nothing is created, so
// the name is free only as of the check.
QString NomeLivre(const QString& base, const QString& extensao) {
    QString candidato = base + QLatin1Char('.') + extensao;
    for (int n = 1; Existe(candidato); ++n) {
        candidato = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extensao;
    }
    return candidato;
}

} // namespace tn
