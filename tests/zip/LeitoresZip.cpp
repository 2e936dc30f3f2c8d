/*
 * Runs external zip readers on an archive, checks the structure of a split set, generates source
 * bytes from a function and runs code in a restricted child process. The reader helpers build
 * their arguments and hand them to Rodar, which turns the outcome into a SaidaLeitor.
 * VerificarSegmentos goes from the end record to the central directory and from there to each
 * local header, returning at the first problem. Both restricted runs go through NoFilho, which
 * applies the restriction after fork so that the test process keeps its own rights and limits.
 */
#include "zip/LeitoresZip.h"

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

namespace tnt {

bool Tem(const QString& programa) {
    return !QStandardPaths::findExecutable(programa).isEmpty();
}

// A program that does not start leaves iniciou false; a timeout or a crash leaves iniciou true and
// codigo -1. Only a normal exit gives the program's own code.
SaidaLeitor Rodar(const QString& programa, const QStringList& argumentos, int segundos) {
    SaidaLeitor s;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A reader that asks for a password meets end of input instead of waiting for the terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programa, argumentos);
    if (!p.waitForStarted()) {
        return s;
    }
    s.iniciou = true;
    if (!p.waitForFinished(segundos * 1000)) {
        p.kill();
        // Waits for the killed process to end before p is destroyed.
        p.waitForFinished();
        s.texto = QStringLiteral("timeout");
        return s;
    }
    s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.texto = QString::fromUtf8(p.readAll());
    return s;
}

SaidaLeitor Testar7z(const QString& arquivo, const QString& senha) {
    QStringList a{QStringLiteral("t"), arquivo, QStringLiteral("-bd")};
    // An empty senha still passes a bare -p, while TestarUnzip leaves its switch out.
    a << (QStringLiteral("-p") + senha);
    return Rodar(QStringLiteral("7zz"), a);
}

SaidaLeitor Extrair7z(const QString& arquivo, const QString& pasta, const QString& senha) {
    QStringList a{QStringLiteral("x"), arquivo, QStringLiteral("-bd"), QStringLiteral("-y"),
                  QStringLiteral("-o") + pasta};
    a << (QStringLiteral("-p") + senha);
    return Rodar(QStringLiteral("7zz"), a);
}

SaidaLeitor TestarUnzip(const QString& arquivo, const QString& senha) {
    QStringList a{QStringLiteral("-tq")};
    // For unzip, -P and the password are two arguments, so they are added or omitted together.
    if (!senha.isEmpty()) {
        a << QStringLiteral("-P") << senha;
    }
    a << arquivo;
    return Rodar(QStringLiteral("unzip"), a);
}

SaidaLeitor TestarPython(const QString& arquivo, const QString& senha, QJsonArray* entradas) {
    static const char* kScript = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if sys.argv[2]:
    z.setpassword(sys.argv[2].encode())
bad = z.testzip()
if bad is not None:
    print("BAD", bad); sys.exit(1)
print(json.dumps([{"n": i.filename, "s": i.file_size, "c": i.CRC, "f": i.flag_bits,
                   "m": i.compress_type} for i in z.infolist()]))
)";
    // senha is passed even when empty, because the script reads sys.argv[2] in any case.
    SaidaLeitor s = Rodar(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromUtf8(kScript), arquivo, senha});
    // Rodar merges both output channels, so the text parses as JSON only if Python printed nothing
    // else. After a failure *entradas is left as it was.
    if (entradas && s.codigo == 0) {
        *entradas = QJsonDocument::fromJson(s.texto.toUtf8()).array();
    }
    return s;
}

namespace {

// Little-endian: bytes 50 4B give 0x4B50. The cast to uint8_t keeps bytes from 0x80 up from being
// sign-extended. p + 1 must lie inside b.
uint32_t L16(const QByteArray& b, qsizetype p) {
    return static_cast<uint8_t>(b[p]) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[p + 1])) << 8);
}
uint32_t L32(const QByteArray& b, qsizetype p) {
    return L16(b, p) | (L16(b, p + 2) << 16);
}
uint64_t L64(const QByteArray& b, qsizetype p) {
    // The upper half is widened first, since shifting a 32-bit value by 32 is undefined.
    return L32(b, p) | (static_cast<uint64_t>(L32(b, p + 4)) << 32);
}

} // namespace

// segmentos must be in disk order with the .zip last, because a position in the list is used as
// the disk number.
QString VerificarSegmentos(const QStringList& segmentos) {
    QList<QByteArray> d;
    for (const auto& s : segmentos) {
        d << lerArquivo(s);
    }
    if (d.isEmpty()) {
        return QStringLiteral("no segments");
    }
    if (d.size() > 1 && L32(d[0], 0) != 0x08074b50u) {
        return QStringLiteral("first segment lacks the spanning signature");
    }
    const QByteArray& ultimo = d.last();
    const qsizetype e = ultimo.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record is 22 bytes without a comment, so it must finish exactly at the end of the
    // file.
    if (e < 0 || e + 22 != ultimo.size()) {
        return QStringLiteral("end record not whole at the end of the last segment");
    }
    uint64_t discoAtual = L16(ultimo, e + 4), discoCd = L16(ultimo, e + 6);
    uint64_t total = L16(ultimo, e + 10), posCd = L32(ultimo, e + 16);
    // A Zip64 locator takes the 20 bytes just before the end record. When present, the values in
    // its record replace the four read above, whose narrower fields may be full.
    if (e >= 20 && L32(ultimo, e - 20) == 0x07064b50u) {
        const uint64_t p64 = L64(ultimo, e - 20 + 8);
        if (L32(ultimo, e - 20 + 4) != static_cast<uint32_t>(d.size() - 1) ||
            L32(ultimo, e - 20 + 16) != static_cast<uint32_t>(d.size()) ||
            L32(ultimo, static_cast<qsizetype>(p64)) != 0x06064b50u) {
            return QStringLiteral("zip64 locator does not point at its record");
        }
        discoAtual = L32(ultimo, static_cast<qsizetype>(p64) + 16);
        discoCd = L32(ultimo, static_cast<qsizetype>(p64) + 20);
        total = L64(ultimo, static_cast<qsizetype>(p64) + 32);
        posCd = L64(ultimo, static_cast<qsizetype>(p64) + 48);
    }
    // Disks count from 0: in a set of three the last is 2.
    if (discoAtual != static_cast<uint64_t>(d.size() - 1)) {
        return QStringLiteral("end record names disk %1 of %2").arg(discoAtual).arg(d.size());
    }
    qsizetype disco = static_cast<qsizetype>(discoCd), pos = static_cast<qsizetype>(posCd);
    for (uint64_t i = 0; i < total; ++i) {
        // A record may end exactly at a segment's end; the next then starts at offset 0 of the
        // following one.
        if (disco < d.size() && pos == d[disco].size()) {
            ++disco;
            pos = 0;
        }
        if (disco >= d.size() || pos + 46 > d[disco].size() || L32(d[disco], pos) != 0x02014b50u) {
            return QStringLiteral("central record %1 not found whole").arg(i);
        }
        // 46 fixed bytes plus name, extra field and comment: a 9-byte name alone gives 55.
        const qsizetype tam =
            46 + L16(d[disco], pos + 28) + L16(d[disco], pos + 30) + L16(d[disco], pos + 32);
        if (pos + tam > d[disco].size()) {
            return QStringLiteral("central record %1 straddles two segments").arg(i);
        }
        uint64_t discoLocal = L16(d[disco], pos + 34);
        uint64_t posLocal = L32(d[disco], pos + 42);
        // Zip64 extra: offset is present only when the 32-bit field is full.
        if (posLocal == 0xFFFFFFFFu) {
            qsizetype x = pos + 46 + L16(d[disco], pos + 28);
            const qsizetype fimExtra = x + L16(d[disco], pos + 30);
            while (x + 4 <= fimExtra) {
                // Block 1 holds 8-byte values only for fields that are full, sizes first. With
                // both sizes full the offset is at x + 20, with neither at x + 4.
                if (L16(d[disco], x) == 1) {
                    qsizetype c = x + 4;
                    if (L32(d[disco], pos + 24) == 0xFFFFFFFFu)
                        c += 8;
                    if (L32(d[disco], pos + 20) == 0xFFFFFFFFu)
                        c += 8;
                    posLocal = L64(d[disco], c);
                }
                x += 4 + L16(d[disco], x + 2);
            }
        }
        const auto dl = static_cast<qsizetype>(discoLocal);
        const auto pl = static_cast<qsizetype>(posLocal);
        if (dl >= d.size() || pl + 30 > d[dl].size() || L32(d[dl], pl) != 0x04034b50u) {
            return QStringLiteral("local header of record %1 not at disk %2 offset %3")
                .arg(i)
                .arg(discoLocal)
                .arg(posLocal);
        }
        // Only the header must be whole; the file data after it may continue in the next segment.
        if (pl + 30 + L16(d[dl], pl + 26) + L16(d[dl], pl + 28) > d[dl].size()) {
            return QStringLiteral("local header of record %1 straddles two segments").arg(i);
        }
        pos += tam;
    }
    return {};
}

size_t FonteGerada::Ler(uint64_t posicao, void* destino, size_t n) {
    if (posicao >= FTamanho) {
        return 0;
    }
    // Subtracting cannot wrap, as posicao is below FTamanho here, whereas posicao + n could.
    if (n > FTamanho - posicao) {
        n = static_cast<size_t>(FTamanho - posicao);
    }
    auto* p = static_cast<uint8_t*>(destino);
    size_t i = 0;
    while (i < n) {
        // With FPasso 1000, posicao 2500 and n 1000, the first run starts at 2000 and fills 500
        // bytes, the second starts at 3000 and fills 500. FPasso must not be 0.
        const uint64_t inicio = (posicao + i) / FPasso * FPasso;
        const size_t run =
            static_cast<size_t>(std::min<uint64_t>(n - i, inicio + FPasso - (posicao + i)));
        std::memset(p + i, FPadrao(inicio), run);
        i += run;
    }
    return n;
}

namespace {

std::string NoFilho(const std::function<void()>& preparar, const std::function<std::string()>& f) {
    int canal[2];
    if (::pipe(canal) != 0) {
        return "pipe failed";
    }
    // Only the calling thread exists in the child, so f must start whatever threads it needs.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(canal[0]);
        preparar();
        const std::string r = f();
        const ssize_t escrito = ::write(canal[1], r.data(), r.size());
        ::_exit(escrito == static_cast<ssize_t>(r.size()) ? 0 : 1);
    }
    ::close(canal[1]);
    std::string r;
    char buf[4096];
    ssize_t n;
    // Reading comes before waitpid: a result larger than the pipe's buffer would block the child
    // while the parent waited for it.
    while ((n = ::read(canal[0], buf, sizeof buf)) > 0) {
        r.append(buf, static_cast<size_t>(n));
    }
    ::close(canal[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        return "child process failed";
    }
    return r;
}

} // namespace

std::string RodarSemPrivilegios(const std::function<std::string()>& f) {
    return NoFilho(
        [] {
            if (::geteuid() == 0) {
                // The group goes first, because after setuid the process may no longer change it.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                    ::_exit(3);
                }
            }
        },
        f);
}

std::string RodarComLimiteArquivo(uint64_t limite, const std::function<std::string()>& f) {
    return NoFilho(
        [limite] {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
            // child. The limit applies to each file separately, and the pipe is not affected.
            struct rlimit r {};
            ::getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = static_cast<rlim_t>(limite);
            ::setrlimit(RLIMIT_FSIZE, &r);
        },
        f);
}

QStringList ArquivosEm(const QString& pasta) {
    // Hidden and System make dot files and broken links count as leftovers too.
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

} // namespace tnt
