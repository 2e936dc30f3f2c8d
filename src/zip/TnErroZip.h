#pragma once
// The failure of one archive: a Portuguese message ready to show, plus the
// system error code when the cause was a system call (0 otherwise). The
// writer has already removed whatever it had written when this is thrown.

#include <stdexcept>
#include <string>

namespace tn::zip {

class TnErroZip : public std::runtime_error {
public:
    explicit TnErroZip(const std::string& mensagem, int codigo = 0)
        : std::runtime_error(mensagem), FCodigo(codigo) {}
    int Codigo() const noexcept { return FCodigo; }

private:
    int FCodigo;
};

} // namespace tn::zip
