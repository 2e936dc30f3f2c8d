#pragma once
// The ZIP archive component: collects entries, then writes the archive in
// one sequential pass at the explicit Gravar, compressing on every processor
// (whole small entries in parallel, a large entry in parallel blocks).
//
// Contract for callers:
// - DefinirNomeArquivo starts a new archive of that name and forgets the
//   entries of the previous one; password and handlers stay as set.
// - Entries are added by full path; the stored name is the path without its
//   root and without "." and ".." parts. A stored name already present is
//   not stored again. AdicionarArquivo stores plain files; a link named to
//   it stores the file it points to (the caller chose that path); pipes,
//   sockets, devices, folders and dangling links are skipped. AdicionarLink
//   stores a symbolic link as a link (Unix mode of a link, the link's text as
//   content) and never reads what it points to; AdicionarPasta stores every
//   link it meets that way, so a link planted in a folder cannot make the
//   archive hold a file from elsewhere. Callers filter (exclusion masks)
//   before adding, or pass a filter to AdicionarPasta.
// - Per entry the smaller of Deflate (normal level) and Stored; entries
//   larger than one block are always Deflate (its own stored blocks keep
//   incompressible data within a few bytes per 64 KiB).
// - With a password every entry gets the traditional PKWARE encryption; the
//   key is the password's bytes as given (UTF-8 here).
// - Above the segment threshold the archive is split: name.z01, name.z02,
//   ... and the last segment under the archive's name, with the spanning
//   signature and per-segment disk numbers and offsets. The volume handler
//   is called as each full segment is closed, with its number and proposed
//   name; it may change the name or abort.
// - Zip64 records appear wherever a size, offset or count needs them.
// - Handlers run on the thread that calls Gravar. Abortar may be called from
//   any thread; the abort flags of the handlers do the same.
// - Gravar throws TnErroZip on any failure (unreadable source, full disk, no
//   rights, abort) after removing everything it wrote, segments included;
//   an archive is either complete under its name or absent.
// - Memory stays bounded by the number of workers (a few MiB each) plus the
//   central directory (about 100 bytes per entry), whatever the sizes.

#include "zip/SistemaZip.h"
#include "zip/TnEntradaZip.h"
#include "zip/TnIndiceZip.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tn::zip {

class TnEscritorZip {
public:
    // numero: 1 for name.z01; nome: proposed file name (may be changed).
    using NovoVolumeZip = std::function<void(int numero, std::string& nome, bool& abortar)>;
    // Archive progress, 0 to 100.
    using ProgressoZip = std::function<void(int percentual, bool& abortar)>;
    // The entry about to be written, by its stored name.
    using ItemProgressoZip = std::function<void(const std::string& nomeGuardado, bool& abortar)>;
    // True to take a file (ehPasta false) or to enter a folder (ehPasta true).
    using FiltroZip = std::function<bool(const std::filesystem::path& caminho, bool ehPasta)>;

    enum class Resultado { Adicionado, Repetido, Ignorado };

    static constexpr uint64_t kLimitePadrao = uint64_t{1} << 30;
    // Stored names are at most this long (a full path on Linux), so every
    // record fits in a few KiB ...
    static constexpr size_t kNomeMaximo = 4096;
    // ... and a segment, which ends early only when the next record does not
    // fit, always holds the 64 KiB that APPNOTE asks of a segment.
    static constexpr uint64_t kLimiteMinimo = 72 * 1024;

    TnEscritorZip();
    ~TnEscritorZip();
    TnEscritorZip(const TnEscritorZip&) = delete;
    TnEscritorZip& operator=(const TnEscritorZip&) = delete;

    // Segment threshold in bytes; 0 never splits. Below 72 KiB is refused.
    void DefinirLimiteSegmento(uint64_t bytes);
    uint64_t LimiteSegmento() const { return FLimite; }
    // Worker threads; 0 means one per processor this process may use.
    void DefinirTrabalhadores(unsigned n) { FTrabalhadores = n; }
    // Flush every segment to the disk before naming it (on by default).
    void DefinirSincronizar(bool sim) { FSincronizar = sim; }
    void DefinirNovoVolume(NovoVolumeZip f) { FNovoVolume = std::move(f); }
    void DefinirProgresso(ProgressoZip f) { FProgresso = std::move(f); }
    void DefinirItemProgresso(ItemProgressoZip f) { FItemProgresso = std::move(f); }

    void DefinirNomeArquivo(const std::filesystem::path& arquivo);
    const std::filesystem::path& NomeArquivo() const { return FArquivo; }
    // Empty: no encryption.
    void DefinirSenha(std::string senha) { FSenha = std::move(senha); }
    // Folder that relative paths are taken from; throws TnErroZip when it is
    // not an existing folder.
    void DefinirPastaBase(const std::filesystem::path& pasta);

    // Throws TnErroZip when the path cannot be examined (missing, no access).
    Resultado AdicionarArquivo(const std::filesystem::path& caminho);
    // The symbolic link itself; throws TnErroZip when caminho is no link.
    Resultado AdicionarLink(const std::filesystem::path& caminho);
    // Every file below a folder, in name order, through the filter. Returns
    // how many were added.
    size_t AdicionarPasta(const std::filesystem::path& pasta, const FiltroZip& filtro = {});
    // An entry whose bytes come from a source instead of a file. Names
    // longer than kNomeMaximo are refused with TnErroZip.
    Resultado AdicionarFonte(const std::string& nomeGuardado, std::shared_ptr<TnFonteZip> fonte,
                             int64_t modificado, uint32_t modo = 0100644);
    size_t Entradas() const { return FEntradas.size(); }

    // Writes the archive. Throws TnErroZip after cleaning up on failure.
    void Gravar();
    // Asks a running (or the next) Gravar to stop; it then fails with
    // "Compactação cancelada.".
    void Abortar() { FAbortar = true; }
    // Forgets the archive and its entries.
    void Fechar();
    // Files the last successful Gravar made, segments first.
    const std::vector<std::string>& ArquivosGravados() const { return FGravados; }
    // The pieces of the large entries of the last successful Gravar, for a
    // reader that checks the archive in parallel.
    const TnIndiceZip& Indice() const { return FIndice; }

private:
    Resultado Registrar(TnEntradaZip entrada);
    // A path from the disk, made absolute against the base folder.
    std::string Completo(const std::filesystem::path& caminho) const;
    Resultado RegistrarDoDisco(const std::string& caminho, const sistema::TnInfoArquivo& info,
                               std::shared_ptr<TnFonteZip> fonte);

    uint64_t FLimite = kLimitePadrao;
    unsigned FTrabalhadores = 0;
    bool FSincronizar = true;
    NovoVolumeZip FNovoVolume;
    ProgressoZip FProgresso;
    ItemProgressoZip FItemProgresso;
    std::filesystem::path FArquivo;
    std::filesystem::path FPastaBase;
    std::string FSenha;
    std::vector<TnEntradaZip> FEntradas;
    std::unordered_set<std::string> FNomes;
    std::vector<std::string> FGravados;
    TnIndiceZip FIndice;
    std::atomic<bool> FAbortar{false};
};

} // namespace tn::zip
