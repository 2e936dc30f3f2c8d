/*
 * Implements the archive code's file, clock, processor and error-text needs with Linux system
 * calls. Most file functions return 0 or an errno value and hand results back through reference
 * parameters, which the caller should use only after a 0. Files travel as an intptr_t holding the
 * descriptor, and whoever receives one closes it with FecharArquivo. An output file goes from
 * CriarTemporario through GravarTudo and Sincronizar to RenomearAberto, which checks with
 * MesmoArquivo that the name still leads to the open file.
 */
#include "zip/SistemaZip.h"

#include <fcntl.h>
#include <locale.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

namespace tn::zip::sistema {

namespace {
int Fd(intptr_t arquivo) {
    return static_cast<int>(arquivo);
}
} // namespace

// Follows links, so info describes the target. A link whose target is gone returns ENOENT like a
// missing path; linkQuebrado, when given, tells the two apart.
int Examinar(const std::string& caminho, TnInfoArquivo& info, bool* linkQuebrado) {
    if (linkQuebrado) {
        *linkQuebrado = false;
    }
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) {
        // Saved now because the lstat below may overwrite errno.
        const int codigo = errno;
        struct stat ls {};
        if (codigo == ENOENT && linkQuebrado && ::lstat(caminho.c_str(), &ls) == 0 &&
            S_ISLNK(ls.st_mode)) {
            *linkQuebrado = true;
        }
        return codigo;
    }
    info.regular = S_ISREG(st.st_mode);
    info.tamanho = static_cast<uint64_t>(st.st_size);
    info.modificado = static_cast<int64_t>(st.st_mtime);
    info.modo = static_cast<uint32_t>(st.st_mode);
    return 0;
}

// Describes the link itself: tamanho is the length of the target text in bytes, and modo and
// modificado are the link's own. Anything but a link gives EINVAL.
int ExaminarLink(const std::string& caminho, TnInfoArquivo& info, std::string& alvo) {
    struct stat st {};
    if (::lstat(caminho.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISLNK(st.st_mode)) {
        return EINVAL;
    }
    // One byte more than the reported length, so a full buffer reveals a target that grew: for a
    // length of 3 the buffer has 4 bytes, 3 read is complete and 4 is refused. Some file systems
    // report 0 for a link, hence the 255.
    std::string texto(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(caminho.c_str(), texto.data(), texto.size());
    if (n < 0) {
        return errno;
    }
    if (static_cast<size_t>(n) >= texto.size()) {
        return ENAMETOOLONG; // changed while it was read
    }
    texto.resize(static_cast<size_t>(n));
    alvo = std::move(texto);
    info.regular = false;
    info.tamanho = alvo.size();
    info.modificado = static_cast<int64_t>(st.st_mtime);
    info.modo = static_cast<uint32_t>(st.st_mode);
    return 0;
}

bool EhPasta(const std::string& caminho) {
    struct stat st {};
    return ::stat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int AbrirLeitura(const std::string& caminho, intptr_t& arquivo) {
    // O_NONBLOCK: a path that turned into a pipe since it was listed must not
    // hang the backup; it is refused below instead.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    // Checked on the descriptor, not the path, so the file judged is the one that will be read. If
    // fstat itself fails, st is still zeroed and the code becomes EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int codigo = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return codigo;
    }
    // O_NONBLOCK has no effect on reading a regular file, so it stays set.
    if (st.st_size > (1 << 20)) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    arquivo = fd;
    return 0;
}

// Reads at an explicit offset without moving the descriptor's own, so threads can share one
// descriptor. Fewer than n bytes means the file ended; on an error the result is -1 and codigo is
// set, otherwise codigo is left as it was.
long long LerEm(intptr_t arquivo, uint64_t posicao, void* destino, size_t n, int* codigo) {
    size_t feito = 0;
    auto* p = static_cast<char*>(destino);
    while (feito < n) {
        const ssize_t r =
            ::pread(Fd(arquivo), p + feito, n - feito, static_cast<off_t>(posicao + feito));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            *codigo = errno;
            return -1;
        }
        if (r == 0) {
            break;
        }
        feito += static_cast<size_t>(r);
    }
    return static_cast<long long>(feito);
}

void FecharArquivo(intptr_t arquivo) {
    ::close(Fd(arquivo));
}

int CriarTemporario(const std::string& final, std::string& temporario, intptr_t& arquivo) {
    const auto barra = final.rfind('/');
    const std::string pasta =
        barra == std::string::npos ? std::string(".") : final.substr(0, barra + 1);
    // The same cut of a long name as the programs' other temporaries, so a
    // later run finds them by the archive's name.
    std::string nome = barra == std::string::npos ? final : final.substr(barra + 1);
    if (nome.size() > 180) {
        nome.resize(180);
        // The cut may fall inside a UTF-8 character, so trailing continuation bytes (10xxxxxx) go
        // first and then their lead byte. If byte 180 is the 0xC3 that starts a two-byte letter,
        // 179 bytes remain. A whole multibyte character ending at the cut is dropped as well.
        while (!nome.empty() && (static_cast<unsigned char>(nome.back()) & 0xC0) == 0x80) {
            nome.pop_back();
        }
        if (!nome.empty() && (static_cast<unsigned char>(nome.back()) & 0x80) != 0) {
            nome.pop_back();
        }
    }
    const std::string prefixo = (barra == std::string::npos ? std::string() : pasta) + nome;
    struct stat sp {};
    // A set-group-ID folder is taken as the mark of a shared one.
    const bool grupo = ::stat(pasta.c_str(), &sp) == 0 && (sp.st_mode & S_ISGID) != 0;
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        uint32_t aleatorio = 0;
        if (::getrandom(&aleatorio, sizeof aleatorio, 0) != sizeof aleatorio) {
            aleatorio = static_cast<uint32_t>(std::random_device{}());
        }
        char sufixo[48];
        std::snprintf(sufixo, sizeof sufixo, ".%ld-%08x.parcial", static_cast<long>(::getpid()),
                      static_cast<unsigned>(aleatorio));
        temporario = prefixo + sufixo;
        // O_EXCL makes the call fail on a name that exists, even as a link. Reading is allowed too
        // because CopiarConteudo later reads the first segment back through this descriptor.
        const int fd =
            ::open(temporario.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a name clash is worth another random number; after 16 clashes the caller gets
            // EEXIST.
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        mode_t modo = 0600;
        // In a shared backup folder its group reads the archives; a file
        // that could not be given that group stays private.
        if (grupo &&
            (::fchown(fd, static_cast<uid_t>(-1), sp.st_gid) == 0 || ::getegid() == sp.st_gid)) {
            modo = 0640;
        }
        // Set explicitly because the mode given to open is narrowed by the umask.
        if (::fchmod(fd, modo) != 0) {
            const int codigo = errno;
            ::close(fd);
            ::unlink(temporario.c_str());
            return codigo;
        }
        arquivo = fd;
        return 0;
    }
    return EEXIST;
}

// Loops because write may take only part of the data; a failure can leave the earlier part in the
// file.
int GravarTudo(intptr_t arquivo, const void* dados, size_t n) {
    const auto* p = static_cast<const char*>(dados);
    while (n > 0) {
        const ssize_t r = ::write(Fd(arquivo), p, n);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return 0;
}

int Sincronizar(intptr_t arquivo) {
    return ::fsync(Fd(arquivo)) == 0 ? 0 : errno;
}

int Esvaziar(intptr_t arquivo) {
    // Truncating does not move the write offset; without the seek the next write would leave a gap
    // of zeros before it.
    if (::ftruncate(Fd(arquivo), 0) != 0 || ::lseek(Fd(arquivo), 0, SEEK_SET) != 0) {
        return errno;
    }
    return 0;
}

// Copies the first n bytes of origem, wherever its own offset stands, to the current offset of
// destino, so bytes already written there stay in front.
int CopiarConteudo(intptr_t origem, uint64_t n, intptr_t destino) {
    loff_t de = 0;
    while (n > 0) {
        const ssize_t r = ::copy_file_range(Fd(origem), &de, Fd(destino), nullptr, n, 0);
        if (r > 0) {
            n -= static_cast<uint64_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // The loop below goes on from de with the n still owed, so what the kernel already copied
        // is not copied twice.
        if (r == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            break; // fall back to reading and writing
        }
        return errno;
    }
    static constexpr size_t kBloco = 1 << 20;
    std::string buffer(kBloco, '\0');
    while (n > 0) {
        int codigo = 0;
        const long long r = LerEm(origem, static_cast<uint64_t>(de), buffer.data(),
                                  n < kBloco ? n : kBloco, &codigo);
        if (r < 0) {
            return codigo;
        }
        // The source ended before the n bytes the caller promised.
        if (r == 0) {
            return EIO;
        }
        if (const int e = GravarTudo(destino, buffer.data(), static_cast<size_t>(r)); e != 0) {
            return e;
        }
        de += r;
        n -= static_cast<uint64_t>(r);
    }
    return 0;
}

// Device and inode together identify a file. lstat keeps a link put at the name from passing as
// the file it points to.
bool MesmoArquivo(intptr_t aberto, const std::string& caminho) {
    struct stat escrito {};
    struct stat noNome {};
    return ::fstat(Fd(aberto), &escrito) == 0 && ::lstat(caminho.c_str(), &noNome) == 0 &&
           escrito.st_dev == noNome.st_dev && escrito.st_ino == noNome.st_ino;
}

// Rename acts on names, not descriptors, so the name is checked first. EEXIST is the agreed answer
// for a name that is gone or leads elsewhere; an existing para is replaced.
int RenomearAberto(intptr_t aberto, const std::string& de, const std::string& para) {
    if (!MesmoArquivo(aberto, de)) {
        return EEXIST;
    }
    if (::rename(de.c_str(), para.c_str()) != 0) {
        return errno == ENOENT ? EEXIST : errno; // taken away just now
    }
    return 0;
}

int Remover(const std::string& caminho) {
    return ::unlink(caminho.c_str()) == 0 ? 0 : errno;
}

void SincronizarPasta(const std::string& pasta) {
    // Best effort: a failure to open or sync the folder is not reported.
    const int fd = ::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

unsigned ProcessadoresDisponiveis() {
    cpu_set_t conjunto;
    CPU_ZERO(&conjunto);
    // Counts the processors this process may run on, so one pinned to 2 of 16 gets 2. The fallback
    // may answer 0 for unknown, which becomes 1.
    if (::sched_getaffinity(0, sizeof conjunto, &conjunto) == 0) {
        const int n = CPU_COUNT(&conjunto);
        if (n > 0) {
            return static_cast<unsigned>(n);
        }
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

void HoraLocal(int64_t segundos, int& ano, int& mes, int& dia, int& hora, int& minuto,
               int& segundo) {
    const time_t t = static_cast<time_t>(segundos);
    struct tm tm {};
    ::localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    ano = tm.tm_year + 1900;
    mes = tm.tm_mon + 1;
    dia = tm.tm_mday;
    hora = tm.tm_hour;
    minuto = tm.tm_min;
    segundo = tm.tm_sec;
}

// The same words as the programs' other system errors: the C library's
// Portuguese text where the machine has it, else its English one.
std::string TextoErro(int codigo) {
    // Built once, on first use, and kept for the life of the process; the first locale installed
    // wins. Only if even C.UTF-8 cannot be made does the text come from plain strerror.
    static const locale_t local = [] {
        for (const char* nome : {"pt_BR.UTF-8", "pt_BR.utf8", "pt_PT.UTF-8", "pt_PT.utf8"}) {
            if (locale_t l = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, nome, locale_t{})) {
                return l;
            }
        }
        return ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t{});
    }();
    const char* texto = local != locale_t{} ? ::strerror_l(codigo, local) : ::strerror(codigo);
    return "Erro " + std::to_string(codigo) + " - " + texto;
}

} // namespace tn::zip::sistema
