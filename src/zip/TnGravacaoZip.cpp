/*
 * Compresses entries on a pool of workers while the calling thread alone writes the archive.
 * Executar keeps a window of tasks in entry order: ProximaTarefa cuts them, Processar reads and
 * compresses them on workers, and Consumir writes the results in the order they were cut. The
 * calling thread fills in each entry's CRC, sizes and offset as its data goes out, and
 * GravarDiretorio builds the central directory from them. A failure or cancel ends in Executar's
 * catch, which discards the output.
 */
#include "zip/TnGravacaoZip.h"

#include "zip/RegistrosZip.h"
#include "zip/TnCompressorBloco.h"
#include "zip/TnErroZip.h"
#include "zip/TnPoolTrabalho.h"
#include "zip/TnSaidaSegmentada.h"

#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <deque>

namespace tn::zip {

namespace rz = registros;

namespace {

// Above this declared size a block-compressed entry announces Zip64 sizes in
// its local header: even incompressible data (stored blocks, block tails,
// encryption header) then stays below 4 GiB otherwise.
constexpr uint64_t kLimiteZip64Local = 0xFF000000u;
const char* const kCancelada = "Compactação cancelada.";

// A steady clock, so a change of the system time cannot upset the progress interval.
long long AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// One piece of output: a whole small entry, or one block of a large one.
struct TnPecaZip {
    size_t entrada = 0;
    std::vector<uint8_t> saida;
    uint32_t crc = 0;
    // Less than the declared size when the source shrank after it was added.
    uint64_t lidos = 0;
    bool armazenado = false;
};

// Small entries travel in groups (up to one block of data) so that thousands
// of tiny files do not cost one hand-over between threads each.
struct TnGravacaoZip::Tarefa {
    std::vector<TnPecaZip> pecas;
    bool bloco = false; // one block of a large entry (pecas has one element)
    // Block number within a large entry. It stays 0 in a group, which is why ConsumirPeca writes a
    // header for each piece there.
    uint32_t parte = 0;
    bool ultima = false;
    uint64_t posicao = 0;
    size_t tamanho = 0; // declared bytes of the task, for progress
    // Pieces finished before an error; those from this index on hold no usable output.
    size_t processadas = 0;

    std::string erro;
    int codigo = 0;
    bool pronta = false; // guarded by FMutex
};

// Buffers reused from task to task without a lock, so tasks running at the same time must carry
// different worker indexes.
struct TnGravacaoZip::Trabalhador {
    TnCompressorBloco compressor;
    std::vector<uint8_t> entrada = std::vector<uint8_t>(kBloco);
    // Compressed into here at the worst-case size, then copied out at the
    // real size: finished pieces waiting for their turn hold only that.
    std::vector<uint8_t> rascunho;
};

TnGravacaoZip::TnGravacaoZip(TnOpcoesGravacao opcoes, std::vector<TnEntradaZip>& entradas,
                             std::atomic<bool>& abortar)
    : FOpcoes(std::move(opcoes)), FEntradas(entradas), FAbortar(abortar) {
    if (!FOpcoes.senha.empty()) {
        // The state after the password is prepared once; encrypted entries start from a copy of
        // it.
        FCifraBase.emplace(FOpcoes.senha);
    }
    for (const auto& e : FEntradas) {
        FTotal += e.tamanho;
    }
}

TnGravacaoZip::~TnGravacaoZip() = default;

void TnGravacaoZip::VerificarAbortar() {
    if (FAbortar) {
        throw TnErroZip(kCancelada);
    }
}

// Counts declared bytes and checks for a cancel even when no handler is set. Calls with 0 bytes
// serve to poll the flag and keep the handler alive.
void TnGravacaoZip::Progredir(uint64_t bytes, bool forcar) {
    FFeito += bytes;
    VerificarAbortar();
    if (!FOpcoes.progresso) {
        return;
    }
    // Rounds down, so 199 of 200 bytes shows 99. An archive without data counts as 100, which also
    // avoids a division by zero.
    const int percentual = FTotal == 0 ? 100 : static_cast<int>(FFeito * 100 / FTotal);
    const long long agora = AgoraMs();
    // Called when the figure changes and at least every tenth of a second,
    // so a host that pumps its events in the handler stays responsive.
    if (forcar || percentual != FUltimoPercentual || agora - FUltimoAviso >= 100) {
        FUltimoPercentual = percentual;
        FUltimoAviso = agora;
        bool abortar = false;
        FOpcoes.progresso(percentual, abortar);
        if (abortar) {
            FAbortar = true;
        }
        VerificarAbortar();
    }
}

// Cuts the next task, or returns null when the entries are used up. An entry of two and a half
// blocks gives parts 0, 1 and 2, the last one half full with ultima set. FProximaEntrada and
// FProximaPosicao carry the place between calls.
std::shared_ptr<TnGravacaoZip::Tarefa>
TnGravacaoZip::ProximaTarefa(std::vector<TnFonteZip*>& abertas) {
    if (FProximaEntrada >= FEntradas.size()) {
        return nullptr;
    }
    auto t = std::make_shared<Tarefa>();
    TnEntradaZip& e = FEntradas[FProximaEntrada];
    if (e.tamanho <= kBloco) {
        constexpr size_t kMaximoGrupo = 256;
        // The count is capped as well as the bytes, because empty files add nothing to the byte
        // total.
        while (FProximaEntrada < FEntradas.size() && t->pecas.size() < kMaximoGrupo) {
            const uint64_t n = FEntradas[FProximaEntrada].tamanho;
            // A large entry ends the group instead of being skipped, which keeps the output in
            // entry order. The first piece is sure to fit, so a group is not empty.
            if (n > kBloco || (!t->pecas.empty() && t->tamanho + n > kBloco)) {
                break;
            }
            t->pecas.emplace_back().entrada = FProximaEntrada++;
            t->tamanho += static_cast<size_t>(n);
        }
        // Pieces of a group are whole entries, so each one has to end its own Deflate stream.
        t->ultima = true;
        return t;
    }
    if (FProximaPosicao == 0) {
        // Opened here, once, and read by position from several workers.
        e.fonte->Abrir();
        // Noted so that Executar can close it if the save stops before the last block.
        abertas.push_back(e.fonte.get());
    }
    const uint64_t resta = e.tamanho - FProximaPosicao;
    t->bloco = true;
    t->pecas.emplace_back().entrada = FProximaEntrada;
    t->parte = static_cast<uint32_t>(FProximaPosicao / kBloco);
    t->posicao = FProximaPosicao;
    t->tamanho = static_cast<size_t>(resta < kBloco ? resta : kBloco);
    t->ultima = t->tamanho == resta;
    FProximaPosicao += t->tamanho;
    if (t->ultima) {
        ++FProximaEntrada;
        FProximaPosicao = 0;
    }
    return t;
}

// Runs on a worker and touches just its own task and buffers. Errors are kept in the task, to be
// thrown by Consumir on the calling thread when the task's turn comes.
void TnGravacaoZip::Processar(Tarefa& t, unsigned trabalhador) {
    try {
        Trabalhador& w = *FTrabalhadores[trabalhador];
        uint8_t* dados = w.entrada.data();
        for (TnPecaZip& p : t.pecas) {
            if (FParar) {
                throw TnErroZip(kCancelada);
            }
            TnFonteZip& fonte = *FEntradas[p.entrada].fonte;
            const size_t tamanho = t.bloco ? t.tamanho : static_cast<size_t>(fonte.Tamanho());
            if (!t.bloco) {
                fonte.Abrir();
            }
            size_t n = 0;
            // Ler may give less than asked, so it is repeated; 0 means the source ended early, and
            // the entry then holds what was read.
            while (n < tamanho) {
                const size_t r = fonte.Ler(t.posicao + n, dados + n, tamanho - n);
                if (r == 0) {
                    break;
                }
                n += r;
            }
            if (!t.bloco) {
                fonte.Fechar();
            }
            p.lidos = n;
            p.crc = static_cast<uint32_t>(libdeflate_crc32(0, dados, n));
            w.compressor.Compactar(dados, n, t.ultima, w.rascunho);
            // Blocks are not encrypted here: the cipher's state depends on the bytes before, so
            // ConsumirPeca does it in block order.
            if (t.bloco) {
                p.saida.assign(w.rascunho.begin(), w.rascunho.end());
                ++t.processadas;
                continue;
            }
            // A tie goes to Stored: 100 bytes that compress to 100 are kept as they are, 99 would
            // be Deflate. An empty entry is therefore Stored.
            p.armazenado = w.rascunho.size() >= n;
            if (p.armazenado) {
                p.saida.assign(dados, dados + n);
            } else {
                p.saida.assign(w.rascunho.begin(), w.rascunho.end());
            }
            if (FCifraBase) {
                // Sizes and CRC go in the local header, so the check byte
                // is the CRC's high byte.
                TnCifraZip cifra = *FCifraBase;
                // The 12-byte encryption header goes in front, so 500 bytes of data become 512.
                std::vector<uint8_t> cifrado(12 + p.saida.size());
                cifra.CabecalhoCifrado(cifrado.data(), static_cast<uint8_t>(p.crc >> 24));
                std::copy(p.saida.begin(), p.saida.end(), cifrado.begin() + 12);
                cifra.Cifrar(cifrado.data() + 12, p.saida.size());
                p.saida.swap(cifrado);
            }
            ++t.processadas;
        }
    } catch (const TnErroZip& erro) {
        t.erro = erro.what();
        t.codigo = erro.Codigo();
    } catch (const std::exception& erro) {
        t.erro = std::string("Erro ao compactar: ") + erro.what();
    }
    {
        // Setting the flag under the mutex also makes the finished pieces visible to the thread
        // that waits for it.
        std::lock_guard<std::mutex> trava(FMutex);
        t.pronta = true;
    }
    FPronta.notify_one();
}

void TnGravacaoZip::Consumir(Tarefa& t, TnSaidaSegmentada& saida) {
    // A group that failed part-way still delivers the entries before the
    // failure, then the error, which names the file that failed.
    for (size_t i = 0; i < t.processadas; ++i) {
        ConsumirPeca(t, t.pecas[i], saida);
    }
    if (!t.erro.empty()) {
        throw TnErroZip(t.erro, t.codigo);
    }
}

// Runs on the calling thread in task order, which lets it use the output, the running cipher and
// the entry's totals without a lock.
void TnGravacaoZip::ConsumirPeca(const Tarefa& t, TnPecaZip& p, TnSaidaSegmentada& saida) {
    TnEntradaZip& e = FEntradas[p.entrada];
    if (t.parte == 0) {
        if (FOpcoes.itemProgresso) {
            bool abortar = false;
            FOpcoes.itemProgresso(e.nome, abortar);
            if (abortar) {
                FAbortar = true;
            }
            VerificarAbortar();
        }
        e.flags = (e.utf8 ? rz::kFlagUtf8 : 0) | (FCifraBase ? rz::kFlagCifrado : 0);
        if (!t.bloco) {
            e.metodo = p.armazenado ? 0 : 8;
            e.crc = p.crc;
            e.original = p.lidos;
            // Already includes the 12-byte encryption header that Processar put in front.
            e.compactado = p.saida.size();
            e.zip64Local = false;
        } else {
            // Streamed: CRC and sizes follow the data in a descriptor.
            e.metodo = 8;
            e.flags |= rz::kFlagDescritor;
            e.crc = 0;
            e.original = 0;
            e.compactado = 0;
            e.zip64Local = e.tamanho > kLimiteZip64Local;
        }
        const std::string cabecalho = rz::CabecalhoLocal(e);
        // Room is reserved before disk and offset are read, since a change of segment would make
        // both point to the wrong place.
        saida.Reservar(cabecalho.size());
        e.disco = saida.Disco();
        e.posicao = saida.Posicao();
        saida.GravarRegistro(cabecalho);
        if (t.bloco && FCifraBase) {
            // With a descriptor the CRC is not known yet; readers then check
            // the high byte of the MS-DOS time instead.
            FCifraEntrada = *FCifraBase;
            uint8_t cabecalhoCifra[12];
            FCifraEntrada->CabecalhoCifrado(cabecalhoCifra, static_cast<uint8_t>(e.horaDos >> 8));
            saida.GravarDados(cabecalhoCifra, 12);
            e.compactado = 12;
        }
    }
    if (t.bloco) {
        if (FCifraEntrada) {
            FCifraEntrada->Cifrar(p.saida.data(), p.saida.size());
        }
        // Joins the CRCs of separately read blocks: the length of the new block is what lets the
        // CRC so far be extended without rereading data.
        e.crc =
            t.parte == 0
                ? p.crc
                : static_cast<uint32_t>(crc32_combine(e.crc, p.crc, static_cast<z_off_t>(p.lidos)));
        e.compactado += p.saida.size();
        e.original += p.lidos;
        // The sizes recorded are those of the blocks alone, without the 12-byte encryption header.
        if (FOpcoes.indice != nullptr) {
            (*FOpcoes.indice)[e.nome].push_back(
                {p.saida.size(), static_cast<uint32_t>(p.lidos), p.crc});
        }
    }
    saida.GravarDados(p.saida.data(), p.saida.size());
    // The swap frees the memory at once; clear would keep the capacity until the task dies.
    std::vector<uint8_t>().swap(p.saida);
    if (t.bloco && t.ultima) {
        e.fonte->Fechar();
        FCifraEntrada.reset();
        // The local header is already written without Zip64, so the descriptor has just 32 bits
        // per size, and 0xFFFFFFFF itself is the Zip64 marker.
        if (!e.zip64Local && (e.compactado >= 0xFFFFFFFFu || e.original >= 0xFFFFFFFFu)) {
            throw TnErroZip("O arquivo " + e.nome + " ficou grande demais durante a compactação.");
        }
        saida.GravarRegistro(rz::TnDescritor(e));
    }
    // Uses declared sizes, as FTotal does, so a source that shrank does not keep the figure below
    // 100.
    Progredir(t.bloco ? t.tamanho : e.tamanho, false);
}

void TnGravacaoZip::GravarDiretorio(TnSaidaSegmentada& saida) {
    std::vector<std::string> registros;
    registros.reserve(FEntradas.size());
    uint64_t total = 0;
    // Builds the records with the given shift applied to entries on the first segment; later
    // segments are unaffected.
    auto montar = [&](uint64_t deslocamento) {
        registros.clear();
        total = 0;
        for (const auto& e : FEntradas) {
            registros.push_back(
                rz::CabecalhoCentral(e, e.posicao + (e.disco == 0 ? deslocamento : 0)));
            total += registros.back().size();
        }
    };
    montar(saida.DeslocamentoPrimeiro());
    rz::TnFimDiretorio fim;
    fim.entradas = FEntradas.size();
    if (!saida.Dividido()) {
        // Offsets on the first segment grow by 4 if it is split, so decide
        // now: the set splits exactly when the directory and the end
        // records do not fit behind the data.
        rz::TnFimDiretorio inteiro = fim;
        inteiro.entradasNoDisco = fim.entradas;
        inteiro.tamanhoCentral = total;
        inteiro.posicaoCentral = saida.Posicao();
        inteiro.posicaoFim = saida.Posicao() + total;
        // With 1000 bytes left, a directory of 900 plus 22 bytes of end record fits; one of 990
        // does not, so the records are rebuilt with the shift.
        if (saida.Restante() < total + rz::RegistrosFim(inteiro).size()) {
            montar(4);
        }
    }
    fim.tamanhoCentral = total;
    bool primeiro = true;
    std::vector<uint32_t> discos;
    discos.reserve(registros.size());
    for (const auto& r : registros) {
        saida.Reservar(r.size());
        // The start is taken after Reservar, because the first record may land on a new segment.
        if (primeiro) {
            fim.discoInicioCentral = saida.Disco();
            fim.posicaoCentral = saida.Posicao();
            primeiro = false;
        }
        discos.push_back(saida.Disco());
        saida.GravarRegistro(r);
    }
    // Works from the current output position, so its result is valid just for the segment the
    // output is on at that moment.
    auto montarFim = [&] {
        rz::TnFimDiretorio f = fim;
        // Without entries the directory is empty and starts where the end record goes.
        if (primeiro) {
            f.discoInicioCentral = saida.Disco();
            f.posicaoCentral = saida.Posicao();
        }
        f.discoAtual = saida.Disco();
        // With 7 records on disk 2 and 3 on disk 3, an end record on disk 3 counts 3.
        for (const uint32_t d : discos) {
            f.entradasNoDisco += d == f.discoAtual ? 1 : 0;
        }
        const uint64_t deslocamento = saida.DeslocamentoPrimeiro();
        if (f.discoInicioCentral == 0) {
            f.posicaoCentral += deslocamento;
        }
        f.posicaoFim = saida.Posicao() + (f.discoAtual == 0 ? deslocamento : 0);
        return rz::RegistrosFim(f);
    };
    std::string registroFim = montarFim();
    if (saida.Restante() < registroFim.size()) {
        saida.ForcarNovoSegmento();
        // The new segment changes the disk number, the count on this disk and the position, so the
        // record is built again.
        registroFim = montarFim();
    }
    saida.GravarRegistro(registroFim);
}

std::vector<std::string> TnGravacaoZip::Executar() {
    TnSaidaSegmentada saida(FOpcoes.arquivo, FOpcoes.limite, FOpcoes.novoVolume,
                            FOpcoes.sincronizar);
    std::vector<TnFonteZip*> abertas;
    try {
        VerificarAbortar();
        Progredir(0, true);
        saida.Abrir();
        const unsigned n = FOpcoes.trabalhadores > 0 ? FOpcoes.trabalhadores : 1;
        for (unsigned i = 0; i < n; ++i) {
            FTrabalhadores.push_back(std::make_unique<Trabalhador>());
        }
        {
            TnPoolTrabalho pool(n);
            // Destroyed before the pool: queued tasks then end at once.
            struct Parar {
                std::atomic<bool>& f;
                ~Parar() { f = true; }
            } parar{FParar};
            // Limits the finished pieces held in memory: 4 workers give a window of 10 tasks.
            const size_t janela = 2 * static_cast<size_t>(n) + 2;
            std::deque<std::shared_ptr<Tarefa>> fila;
            auto encher = [&] {
                while (fila.size() < janela) {
                    auto t = ProximaTarefa(abertas);
                    if (!t) {
                        break;
                    }
                    fila.push_back(t);
                    // The lambda shares ownership, so the task outlives the queue if an exception
                    // unwinds this block while a worker still has it.
                    pool.Submeter([this, t](unsigned w) { Processar(*t, w); });
                }
            };
            encher();
            while (!fila.empty()) {
                auto t = fila.front();
                {
                    std::unique_lock<std::mutex> trava(FMutex);
                    while (!t->pronta) {
                        // The timeout lets the progress handler run and a cancel be noticed during
                        // a slow task. The lock is released around Progredir because workers need
                        // it to report that they are done.
                        FPronta.wait_for(trava, std::chrono::milliseconds(100));
                        if (!t->pronta) {
                            trava.unlock();
                            Progredir(0, false);
                            trava.lock();
                        }
                    }
                }
                fila.pop_front();
                // Refilled before writing, so the workers have work while this thread is busy with
                // the disk.
                encher();
                Consumir(*t, saida);
            }
        }
        // Comes after the pool's block, so that no worker is still reading. Sources finished by
        // ConsumirPeca are closed a second time here, which Fechar must tolerate.
        for (auto* f : abertas) {
            f->Fechar();
        }
        abertas.clear();
        GravarDiretorio(saida);
        // The last point where a cancel can throw; it comes before Concluir so that the catch can
        // still discard the output.
        Progredir(0, true);
        saida.Concluir();
    } catch (...) {
        for (auto* f : abertas) {
            f->Fechar();
        }
        saida.Descartar();
        throw;
    }
    return saida.Arquivos();
}

} // namespace tn::zip
