#pragma once
// One run of TnEscritorZip::Gravar: the compression pipeline and the
// sequential writing of the records. Workers read and compress tasks (a
// whole small entry, or one block of a large one) in any order; the calling
// thread consumes them strictly in order, encrypts blocks of large entries
// (the cipher is sequential), writes, and calls the handlers. At most a fixed
// window of tasks is in flight, which bounds memory.

#include "zip/TnCifraZip.h"
#include "zip/TnEntradaZip.h"
#include "zip/TnEscritorZip.h"
#include "zip/TnIndiceZip.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tn::zip {

class TnCompressorBloco;
class TnSaidaSegmentada;
struct TnPecaZip;

struct TnOpcoesGravacao {
    std::string arquivo;
    uint64_t limite = 0;
    unsigned trabalhadores = 1;
    bool sincronizar = true;
    std::string senha;
    TnEscritorZip::NovoVolumeZip novoVolume;
    TnEscritorZip::ProgressoZip progresso;
    TnEscritorZip::ItemProgressoZip itemProgresso;
    // Filled with the pieces of every block-compressed entry, when given.
    TnIndiceZip* indice = nullptr;
};

class TnGravacaoZip {
public:
    // Entries up to this size are compressed whole (and may be Stored);
    // larger ones are cut into blocks of this size.
    static constexpr size_t kBloco = 1 << 20;

    TnGravacaoZip(TnOpcoesGravacao opcoes, std::vector<TnEntradaZip>& entradas,
                  std::atomic<bool>& abortar);
    ~TnGravacaoZip();
    // Writes the archive and returns its files; throws TnErroZip after cleanup.
    std::vector<std::string> Executar();

private:
    struct Tarefa;
    struct Trabalhador;

    std::shared_ptr<Tarefa> ProximaTarefa(std::vector<TnFonteZip*>& abertas);
    void Processar(Tarefa& t, unsigned trabalhador);
    void Consumir(Tarefa& t, TnSaidaSegmentada& saida);
    void ConsumirPeca(const Tarefa& t, TnPecaZip& p, TnSaidaSegmentada& saida);
    void GravarDiretorio(TnSaidaSegmentada& saida);
    void Progredir(uint64_t bytes, bool forcar);
    void VerificarAbortar();

    TnOpcoesGravacao FOpcoes;
    std::vector<TnEntradaZip>& FEntradas;
    std::atomic<bool>& FAbortar;
    std::atomic<bool> FParar{false};
    std::optional<TnCifraZip> FCifraBase;
    std::optional<TnCifraZip> FCifraEntrada;
    std::vector<std::unique_ptr<Trabalhador>> FTrabalhadores;
    std::mutex FMutex;
    std::condition_variable FPronta;

    size_t FProximaEntrada = 0;
    uint64_t FProximaPosicao = 0;
    uint64_t FTotal = 0;
    uint64_t FFeito = 0;
    int FUltimoPercentual = -1;
    long long FUltimoAviso = 0;
};

} // namespace tn::zip
