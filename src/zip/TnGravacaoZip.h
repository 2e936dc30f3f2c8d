#pragma once
// One run of EscritorZip::Gravar: the compression pipeline and the
// sequential writing of the records. Workers read and compress tasks (a
// whole small entry, or one block of a large one) in any order; the calling
// thread consumes them strictly in order, encrypts blocks of large entries
// (the cipher is sequential), writes, and calls the handlers. At most a fixed
// window of tasks is in flight, which bounds memory.

#include "zip/TnCifraZip.h"
#include "zip/TnEntradaZip.h"
#include "zip/TnEscritorZip.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tn {

class CompressorBloco;
class SaidaSegmentada;
struct PecaZip;

struct OpcoesGravacao {
    std::string arquivo;
    uint64_t limite = 0;
    unsigned trabalhadores = 1;
    bool sincronizar = true;
    std::string senha;
    EscritorZip::NovoVolumeZip novoVolume;
    EscritorZip::ProgressoZip progresso;
    EscritorZip::ItemProgressoZip itemProgresso;
};

class GravacaoZip {
public:
    // Entries up to this size are compressed whole (and may be Stored);
    // larger ones are cut into blocks of this size.
    static constexpr size_t kBloco = 1 << 20;

    GravacaoZip(OpcoesGravacao opcoes, std::vector<EntradaZip>& entradas,
                std::atomic<bool>& abortar);
    ~GravacaoZip();
    // Writes the archive and returns its files; throws ErroZip after cleanup.
    std::vector<std::string> Executar();

private:
    struct Tarefa;
    struct Trabalhador;

    std::shared_ptr<Tarefa> ProximaTarefa(std::vector<FonteZip*>& abertas);
    void Processar(Tarefa& t, unsigned trabalhador);
    void Consumir(Tarefa& t, SaidaSegmentada& saida);
    void ConsumirPeca(const Tarefa& t, PecaZip& p, SaidaSegmentada& saida);
    void GravarDiretorio(SaidaSegmentada& saida);
    void Progredir(uint64_t bytes, bool forcar);
    void VerificarAbortar();

    OpcoesGravacao FOpcoes;
    std::vector<EntradaZip>& FEntradas;
    std::atomic<bool>& FAbortar;
    std::atomic<bool> FParar{false};
    std::optional<CifraZip> FCifraBase;
    std::optional<CifraZip> FCifraEntrada;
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

} // namespace tn
