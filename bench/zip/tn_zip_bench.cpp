// Command-line front of the ZIP writer for the benchmark script:
//   tn_zip_bench [-p senha] [-s limite] [-j trabalhadores] [--sem-sync] saida.zip caminho...
// Every file below each folder given is stored under its full path.

#include "zip/TnErroZip.h"
#include "zip/TnEscritorZip.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// Turns the command line into calls on one TnEscritorZip: options first, then the output name,
// then the paths to store, and last Gravar. The stored names go to stdout, while errors and
// timings go to stderr, so a script can read the list undisturbed. Exit code 2 means bad usage and
// 1 a TnErroZip.
int main(int argc, char** argv) {
    tn::zip::TnEscritorZip zip;
    int i = 1;
    // Options end at the first argument without a leading dash. Those with a value consume it by
    // advancing i themselves, and one whose value is absent falls through to the unknown option
    // message.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string opcao = argv[i];
        if (opcao == "--sem-sync") {
            zip.DefinirSincronizar(false);
        } else if (i + 1 < argc && opcao == "-p") {
            zip.DefinirSenha(argv[++i]);
        } else if (i + 1 < argc && opcao == "-s") {
            zip.DefinirLimiteSegmento(std::strtoull(argv[++i], nullptr, 10));
        } else if (i + 1 < argc && opcao == "-j") {
            zip.DefinirTrabalhadores(static_cast<unsigned>(std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "opção desconhecida: %s\n", argv[i]);
            return 2;
        }
    }
    // Two arguments must remain, the archive and one path: "-j 4 a.zip pasta" has argc 5 and stops
    // at i = 3, leaving exactly 2.
    if (argc - i < 2) {
        std::fprintf(stderr,
                     "uso: %s [-p senha] [-s limite] [-j n] [--sem-sync] saida.zip "
                     "caminho...\n",
                     argv[0]);
        return 2;
    }
    try {
        const auto inicio = std::chrono::steady_clock::now();
        zip.DefinirNomeArquivo(argv[i++]);
        for (; i < argc; ++i) {
            // Relative arguments are resolved against the current folder.
            const std::filesystem::path caminho = std::filesystem::absolute(argv[i]);
            if (std::filesystem::is_directory(caminho)) {
                zip.AdicionarPasta(caminho);
            } else {
                zip.AdicionarArquivo(caminho);
            }
        }
        const auto listado = std::chrono::steady_clock::now();
        zip.Gravar();
        const auto fim = std::chrono::steady_clock::now();
        if (std::getenv("TN_ZIP_TEMPOS")) {
            std::fprintf(stderr, "listar %.3f s, gravar %.3f s\n",
                         std::chrono::duration<double>(listado - inicio).count(),
                         std::chrono::duration<double>(fim - listado).count());
        }
    } catch (const tn::zip::TnErroZip& erro) {
        std::fprintf(stderr, "%s\n", erro.what());
        return 1;
    }
    for (const auto& f : zip.ArquivosGravados()) {
        std::printf("%s\n", f.c_str());
    }
    return 0;
}
