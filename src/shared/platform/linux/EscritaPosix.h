#pragma once
// Writing a whole buffer to a descriptor: write() may take less than it is
// given or be interrupted by a signal, and a short write must never pass for
// a complete file.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tn {

// True when every byte was written; errno tells why not.
inline bool EscreverTudo(int fd, const char* dados, std::size_t tamanho) {
    while (tamanho > 0) {
        const ssize_t n = ::write(fd, dados, tamanho);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        dados += n;
        tamanho -= static_cast<std::size_t>(n);
    }
    return true;
}

// read() again after a signal: the bytes read (0 at the end), or -1 with errno.
inline ssize_t LerSemInterrupcao(int fd, char* dados, std::size_t tamanho) {
    for (;;) {
        const ssize_t n = ::read(fd, dados, tamanho);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

} // namespace tn
