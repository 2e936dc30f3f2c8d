#include "shared/platform/LimiteArquivo.h"

#include <csignal>

namespace tn {

void LimiteArquivoComoErro() {
    // Ignored, SIGXFSZ leaves write() to fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tn
