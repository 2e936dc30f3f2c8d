/*
 * Proves the entries of a ZIP set on several threads. Preparar checks what the directory and the
 * index say and lays out the tasks, one for a whole entry or one for each indexed piece; the
 * workers then draw tasks from a shared counter. Pieces of an encrypted entry depend on each
 * other, because the cipher runs through them in order. The first failures stop the drawing, and
 * the one with the lowest task number is kept. After the threads are joined, Conferir throws it or
 * combines the piece CRCs. Preparar appends to the task list, so an object serves one call of
 * Conferir.
 */
#include "tornivo/core/conferencia/TnConferenciaEntradas.h"

#include "tornivo/core/conferencia/TnFalhaLeitura.h"
#include "tornivo/core/conferencia/TnSegmentosZip.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

namespace tn::tornivo {

namespace {

constexpr uint32_t kLocal = 0x04034b50u;
// Entries up to this size (our writer's whole entries are at most 1 MiB)
// and index pieces up to it inflate in one call; larger ones stream.
constexpr uint64_t kMaximoInteira = 2u << 20;
// Step of the streaming path, for the input read and for the output buffer alike.
constexpr size_t kBloco = 1 << 20;
// A piece that is not the last ends with an empty stored block and no
// final flag; this final empty stored block after it lets it inflate alone.
constexpr uint8_t kFinal[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// Sole owner of a libdeflate decompressor; a copy would free it twice.
struct TnDescompressor {
    TnDescompressor() : d(libdeflate_alloc_decompressor()) {
        if (d == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~TnDescompressor() { libdeflate_free_decompressor(d); }
    TnDescompressor(const TnDescompressor&) = delete;
    TnDescompressor& operator=(const TnDescompressor&) = delete;
    libdeflate_decompressor* d;
};

// A decompressor must not be used by two threads at once. Each thread makes its own on first use,
// keeps it for its later tasks and frees it when it ends.
thread_local std::unique_ptr<TnDescompressor> tDescompressor;

libdeflate_decompressor* Descompressor() {
    if (!tDescompressor) {
        tDescompressor = std::make_unique<TnDescompressor>();
    }
    return tDescompressor->d;
}

// For messages only; the index is searched with the raw bytes of the name.
QString Nome(const TnEntradaCentral& e) {
    return QString::fromUtf8(e.Nome);
}

TnFalhaLeitura Invalidos(const TnEntradaCentral& e) {
    return TnFalhaLeitura(Nome(e) + QStringLiteral(": dados comprimidos inválidos"));
}

// Every way of reading an entry ends here: stored, inflated at once, streamed or joined from
// pieces.
void ConferirCrc(const TnEntradaCentral& e, uint32_t crc, uint64_t tamanho) {
    if (crc != e.Crc || tamanho != e.Tamanho) {
        throw TnFalhaLeitura(
            Nome(e) + QStringLiteral(": CRC %1 e %2 bytes lidos, o arquivo diz CRC %3 e %4 bytes")
                          .arg(crc, 8, 16, QLatin1Char('0'))
                          .arg(tamanho)
                          .arg(e.Crc, 8, 16, QLatin1Char('0'))
                          .arg(e.Tamanho));
    }
}

// Inflates from (pos, resta bytes) on with zlib, as the data comes: for
// entries too large to take in one call and with no index of pieces.
void InflarEmFluxo(const TnSegmentosZip& seg, const TnEntradaCentral& e, uint64_t pos,
                   uint64_t resta, zip::TnCifraZip* cifra, std::vector<uint8_t>& bloco,
                   std::vector<uint8_t>& saida, const std::function<void()>& verificar) {
    z_stream z{};
    // Negative window bits mean raw deflate, which is what a ZIP holds: no zlib header and no
    // Adler checksum. Stored entries never start zlib.
    if (e.Metodo == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        throw TnFalhaLeitura(QStringLiteral("zlib não iniciou"));
    }
    // Releases zlib's memory on every way out, the exceptions of a cancel or a failed read
    // included.
    struct Fim {
        z_stream& z;
        bool ativo;
        ~Fim() {
            if (ativo) {
                inflateEnd(&z);
            }
        }
    } fim{z, e.Metodo == 8};
    bloco.resize(kBloco);
    saida.resize(kBloco);
    uint32_t crc = 0;
    uint64_t tamanho = 0;
    bool terminou = false;
    while (resta > 0 && !terminou) {
        // Polled once per block, so a cancel waits for at most 1 MiB of input.
        verificar();
        const size_t n = static_cast<size_t>(std::min<uint64_t>(resta, kBloco));
        seg.Ler(pos, bloco.data(), n);
        pos += n;
        resta -= n;
        // The keys change with every byte, so each block is deciphered once and in file order.
        if (cifra != nullptr) {
            cifra->Decifrar(bloco.data(), n);
        }
        if (e.Metodo == 0) {
            crc = libdeflate_crc32(crc, bloco.data(), n);
            tamanho += n;
            continue;
        }
        z.next_in = bloco.data();
        z.avail_in = static_cast<uInt>(n);
        int r = Z_OK;
        // Output left inside zlib after the last input comes out in this
        // loop too: it runs while zlib fills the whole output block.
        do {
            z.next_out = saida.data();
            z.avail_out = static_cast<uInt>(saida.size());
            r = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible. It comes when the previous turn
            // filled the output exactly and nothing was left over; feitos is then 0 and the loop
            // ends.
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
                throw Invalidos(e);
            }
            const size_t feitos = saida.size() - z.avail_out;
            crc = libdeflate_crc32(crc, saida.data(), feitos);
            tamanho += feitos;
        } while (r == Z_OK && z.avail_out == 0);
        terminou = r == Z_STREAM_END;
        if (terminou && (resta > 0 || z.avail_in > 0)) {
            // Bytes after the end of the stream: not what the writer made.
            throw Invalidos(e);
        }
    }
    // The input ran out before the block marked as final, as in a truncated entry.
    if (e.Metodo == 8 && !terminou) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": os dados comprimidos terminam antes do "
                                                      "fim"));
    }
    ConferirCrc(e, crc, tamanho);
}

} // namespace

// The pieces of one large entry: where each lies, what it inflated to, and
// the turn of the decipher when the entry is encrypted.
struct TnConferenciaEntradas::Partes {
    size_t entrada = 0;
    std::vector<zip::TnPecaIndiceZip> pecas;
    // Offsets over the whole set, past the encryption header.
    std::vector<uint64_t> inicios;
    // Sized before the threads start; each worker writes only the slot of its own piece, so no
    // lock is needed.
    std::vector<uint32_t> crcs;
    std::optional<zip::TnCifraZip> cifra; // keys at the next piece to decipher
    size_t vez = 0;                       // that piece
    // Guards cifra and vez, which change together.
    std::mutex mutex;
    std::condition_variable passou;
};

TnConferenciaEntradas::TnConferenciaEntradas(const TnSegmentosZip& seg,
                                             const std::vector<TnEntradaCentral>& entradas,
                                             QByteArray senha, const zip::TnIndiceZip* indice,
                                             const std::atomic<bool>* cancelar)
    : FSeg(seg), FEntradas(entradas), FSenha(std::move(senha)), FIndice(indice),
      FCancelar(cancelar) {
    // The password is worked into the keys once. AbrirCifra starts each entry from a copy, since
    // every entry begins again from these keys.
    if (!FSenha.isEmpty()) {
        FCifraBase.emplace(FSenha.toStdString());
    }
}

// Defined here because Partes is complete only in this file.
TnConferenciaEntradas::~TnConferenciaEntradas() = default;

void TnConferenciaEntradas::VerificarCancelamento() const {
    if (FCancelar != nullptr && FCancelar->load()) {
        throw TnFalhaLeitura(QStringLiteral("conferência cancelada pelo usuário"));
    }
}

uint64_t TnConferenciaEntradas::InicioDosDados(const TnEntradaCentral& e,
                                               uint16_t* horaLocal) const {
    if (e.Disco >= static_cast<uint32_t>(FSeg.Quantos())) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": o diretório aponta um segmento que "
                                                      "não existe"));
    }
    const uint64_t pos = FSeg.Inicio(static_cast<int>(e.Disco)) + e.Posicao;
    uint8_t local[30];
    FSeg.Ler(pos, local, 30);
    if (LerU32(local) != kLocal) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": cabeçalho local ausente"));
    }
    *horaLocal = LerU16(local + 10);
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. A header at 1000 with an 8-byte name and 20 bytes of extra puts the data at
    // 1058.
    return pos + 30 + LerU16(local + 26) + LerU16(local + 28);
}

zip::TnCifraZip TnConferenciaEntradas::AbrirCifra(const TnEntradaCentral& e, uint16_t horaLocal,
                                                  uint64_t pos) const {
    uint8_t h[12];
    FSeg.Ler(pos, h, 12);
    // Needs a password; Preparar has refused encrypted entries without one. Deciphering the
    // 12-byte header also brings the copy's keys to the first byte of data, which is where the
    // caller goes on.
    zip::TnCifraZip cifra = *FCifraBase;
    cifra.Decifrar(h, 12);
    // With a data descriptor the check byte is the high byte of the time in
    // the local header; else the CRC's.
    const uint8_t esperado =
        (e.Flags & 8u) ? static_cast<uint8_t>(horaLocal >> 8) : static_cast<uint8_t>(e.Crc >> 24);
    // One byte is a weak test: about one wrong password in 256 passes it, and then fails at the
    // inflating or at the CRC.
    if (h[11] != esperado) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": senha incorreta"));
    }
    return cifra;
}

void TnConferenciaEntradas::Preparar() {
    // One slot per entry; it stays null for an entry read as a whole.
    FPartes.resize(FEntradas.size());
    std::vector<bool> achados;
    for (size_t i = 0; i < FEntradas.size(); ++i) {
        const TnEntradaCentral& e = FEntradas[i];
        if (e.Metodo != 0 && e.Metodo != 8) {
            throw TnFalhaLeitura(
                Nome(e) + QStringLiteral(": método de compressão %1 desconhecido").arg(e.Metodo));
        }
        if ((e.Flags & 1u) && FSenha.isEmpty()) {
            throw TnFalhaLeitura(Nome(e) + QStringLiteral(": cifrado, e o trabalho não tem senha"));
        }
        const std::vector<zip::TnPecaIndiceZip>* pecas = nullptr;
        if (FIndice != nullptr) {
            const auto it = FIndice->find(e.Nome.toStdString());
            pecas = it != FIndice->end() ? &it->second : nullptr;
        }
        if (pecas != nullptr) {
            PrepararPartes(i, *pecas);
        } else {
            // -1 marks the entry as a single task.
            FTarefas.push_back({i, -1});
        }
    }
    if (FIndice == nullptr) {
        return;
    }
    // An index of this archive names only its entries.
    size_t indexadas = 0;
    for (const auto& p : FPartes) {
        indexadas += p ? 1 : 0;
    }
    // Catches an entry missing from the directory altogether, which no check by entry could see: 5
    // names in the index against 4 found.
    if (indexadas != FIndice->size()) {
        throw TnFalhaLeitura(QStringLiteral("o arquivo não tem todas as entradas que foram "
                                            "gravadas nele"));
    }
}

void TnConferenciaEntradas::PrepararPartes(size_t i,
                                           const std::vector<zip::TnPecaIndiceZip>& pecas) {
    const TnEntradaCentral& e = FEntradas[i];
    auto p = std::make_unique<Partes>();
    p->entrada = i;
    p->pecas = pecas;
    uint16_t hora = 0;
    uint64_t pos = InicioDosDados(e, &hora);
    uint64_t comprimido = 0;
    uint64_t original = 0;
    // An empty list is refused too, so FecharPartes can rely on a first piece.
    bool cabe = !pecas.empty();
    for (const auto& x : pecas) {
        comprimido += x.compactado;
        original += x.original;
        cabe = cabe && x.compactado <= kMaximoInteira && x.original <= kMaximoInteira;
    }
    // The directory counts the encryption header as compressed data and the pieces do not: pieces
    // adding up to 3000000 bytes must stand as 3000012 in an encrypted entry.
    const uint64_t cabecalho = (e.Flags & 1u) ? 12 : 0;
    if (e.Metodo != 8 || !cabe || comprimido + cabecalho != e.Comprimido || original != e.Tamanho) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": as partes gravadas não conferem com o "
                                                      "que o diretório diz"));
    }
    if (cabecalho != 0) {
        p->cifra = AbrirCifra(e, hora, pos);
        pos += 12;
    }
    // With data at 1058 and encryption, pos is now 1070; pieces of 400 and 300 bytes start at 1070
    // and 1470. The tasks must be queued in this order, as ConferirPeca waits for the pieces
    // before its own.
    for (size_t k = 0; k < pecas.size(); ++k) {
        p->inicios.push_back(pos);
        pos += pecas[k].compactado;
        FTarefas.push_back({i, static_cast<int64_t>(k)});
    }
    p->crcs.resize(pecas.size());
    FPartes[i] = std::move(p);
}

void TnConferenciaEntradas::ConferirInteira(const TnEntradaCentral& e, Buffers& b) {
    uint16_t hora = 0;
    uint64_t pos = InicioDosDados(e, &hora);
    uint64_t resta = e.Comprimido;
    std::optional<zip::TnCifraZip> cifra;
    if (e.Flags & 1u) {
        // Without this the subtraction below would wrap around to a huge length.
        if (resta < 12) {
            throw Invalidos(e);
        }
        cifra = AbrirCifra(e, hora, pos);
        pos += 12;
        resta -= 12;
    }
    // Both sizes count, since a small compressed entry can inflate to a very large one.
    if (resta > kMaximoInteira || e.Tamanho > kMaximoInteira) {
        InflarEmFluxo(FSeg, e, pos, resta, cifra ? &*cifra : nullptr, b.entrada, b.saida,
                      [this] { VerificarCancelamento(); });
        return;
    }
    // The extra byte keeps the buffer from being empty when the entry has no data.
    b.entrada.resize(static_cast<size_t>(resta) + 1);
    FSeg.Ler(pos, b.entrada.data(), static_cast<size_t>(resta));
    if (cifra) {
        cifra->Decifrar(b.entrada.data(), static_cast<size_t>(resta));
    }
    if (e.Metodo == 0) {
        ConferirCrc(e, libdeflate_crc32(0, b.entrada.data(), static_cast<size_t>(resta)), resta);
        return;
    }
    // One byte more than declared lets an entry that inflates too long show itself: one byte over
    // gives a wrong size, more than that does not fit and fails.
    b.saida.resize(static_cast<size_t>(e.Tamanho) + 1);
    size_t lidos = 0;
    size_t feitos = 0;
    const libdeflate_result r = libdeflate_deflate_decompress_ex(
        Descompressor(), b.entrada.data(), static_cast<size_t>(resta), b.saida.data(),
        b.saida.size(), &lidos, &feitos);
    // lidos short of resta means bytes after the end of the stream.
    if (r != LIBDEFLATE_SUCCESS || lidos != resta) {
        throw Invalidos(e);
    }
    ConferirCrc(e, libdeflate_crc32(0, b.saida.data(), feitos), feitos);
}

void TnConferenciaEntradas::ConferirPeca(Partes& partes, size_t k, Buffers& b) {
    const TnEntradaCentral& e = FEntradas[partes.entrada];
    const zip::TnPecaIndiceZip& peca = partes.pecas[k];
    const bool ultima = k + 1 == partes.pecas.size();
    const size_t n = static_cast<size_t>(peca.compactado);
    b.entrada.resize(n + sizeof kFinal);
    // Read before the lock is taken, so the disk reads of several pieces overlap and only the
    // deciphering goes one by one.
    FSeg.Ler(partes.inicios[k], b.entrada.data(), n);
    if (partes.cifra) {
        // Pieces are taken in order, so the one whose turn it is is being
        // read by another thread already, or is done.
        std::unique_lock<std::mutex> trava(partes.mutex);
        // The wait has a time limit because Falhar sets FParar without waking anyone here. If an
        // earlier piece fails before passing its turn, this thread still notices within about 20
        // ms.
        while (partes.vez != k) {
            if (FParar) {
                return;
            }
            partes.passou.wait_for(trava, std::chrono::milliseconds(20));
        }
        // Leaves the keys where the next piece begins, so vez may move only after this.
        partes.cifra->Decifrar(b.entrada.data(), n);
        ++partes.vez;
        partes.passou.notify_all();
    }
    size_t total = n;
    // The last piece carries its own final flag. The added block would stay unread after it, and
    // lidos would differ from total.
    if (!ultima) {
        std::copy(std::begin(kFinal), std::end(kFinal),
                  b.entrada.begin() + static_cast<std::ptrdiff_t>(n));
        total += sizeof kFinal;
    }
    b.saida.resize(peca.original + 1);
    size_t lidos = 0;
    size_t feitos = 0;
    const libdeflate_result r = libdeflate_deflate_decompress_ex(
        Descompressor(), b.entrada.data(), total, b.saida.data(), b.saida.size(), &lidos, &feitos);
    // The exact length matters as well: the pieces are joined by their recorded sizes in
    // FecharPartes.
    if (r != LIBDEFLATE_SUCCESS || lidos != total || feitos != peca.original) {
        throw TnFalhaLeitura(Invalidos(e).Mensagem + QStringLiteral(" (parte %1)").arg(k + 1));
    }
    partes.crcs[k] = libdeflate_crc32(0, b.saida.data(), feitos);
    if (partes.crcs[k] != peca.crc) {
        throw TnFalhaLeitura(Nome(e) + QStringLiteral(": a parte %1 não tem o CRC com que foi "
                                                      "gravada")
                                           .arg(k + 1));
    }
}

void TnConferenciaEntradas::FecharPartes(const Partes& partes) {
    const TnEntradaCentral& e = FEntradas[partes.entrada];
    uint32_t crc = partes.crcs.front();
    uint64_t tamanho = partes.pecas.front().original;
    for (size_t k = 1; k < partes.crcs.size(); ++k) {
        // Gives the CRC of both stretches together from their two CRCs and the length of the
        // second, with no data read again. Pieces of 1048576, 1048576 and 500 bytes add up to
        // 2097652.
        crc = static_cast<uint32_t>(
            crc32_combine(crc, partes.crcs[k], static_cast<z_off_t>(partes.pecas[k].original)));
        tamanho += partes.pecas[k].original;
    }
    ConferirCrc(e, crc, tamanho);
}

void TnConferenciaEntradas::Executar(const Tarefa& t, Buffers& b) {
    if (t.peca < 0) {
        ConferirInteira(FEntradas[t.entrada], b);
    } else {
        ConferirPeca(*FPartes[t.entrada], static_cast<size_t>(t.peca), b);
    }
}

void TnConferenciaEntradas::Falhar(size_t tarefa, const QString& mensagem) {
    std::lock_guard<std::mutex> trava(FMutex);
    // The lowest task wins, whatever the timing of the threads: task 7 failing first and task 3
    // after it leaves the message of task 3.
    if (tarefa < FTarefaErro) {
        FTarefaErro = tarefa;
        FErro = mensagem;
    }
    FParar = true;
}

void TnConferenciaEntradas::Trabalhar() {
    Buffers b;
    while (!FParar) {
        // Each number goes to one worker; counting past the end is harmless, as it only ends the
        // loop.
        const size_t t = FProxima++;
        if (t >= FTarefas.size()) {
            break;
        }
        // Nothing may leave this function by exception: on a started thread that would end the
        // program. A cancel is recorded the same way as a failed entry.
        try {
            VerificarCancelamento();
            Executar(FTarefas[t], b);
        } catch (const TnFalhaLeitura& f) {
            Falhar(t, f.Mensagem);
        } catch (const std::bad_alloc&) {
            Falhar(t, QStringLiteral("memória insuficiente para conferir o arquivo"));
        } catch (const std::exception& e) {
            Falhar(t, QStringLiteral("a conferência falhou: ") + QString::fromLocal8Bit(e.what()));
        }
    }
}

void TnConferenciaEntradas::Conferir(unsigned trabalhadores) {
    Preparar();
    // The calling thread is one of the n. 8 processors and 3 tasks give 3, so two threads are
    // started; no tasks or 0 processors still give 1.
    const unsigned n =
        std::max(1u, std::min<unsigned>(trabalhadores, static_cast<unsigned>(FTarefas.size())));
    std::vector<std::thread> threads;
    // Reserved outside the try, so that adding a thread never has to reallocate while others are
    // running.
    threads.reserve(n);
    try {
        for (unsigned i = 1; i < n; ++i) {
            threads.emplace_back([this] { Trabalhar(); });
        }
    } catch (const std::system_error&) {
        // The system gave fewer threads than asked: those there share the work.
    }
    // The caller works too, so the tasks get done even if no thread could be started.
    Trabalhar();
    for (auto& th : threads) {
        th.join();
    }
    // Read without the lock, which is fine only after the joins.
    if (!FErro.isEmpty()) {
        throw TnFalhaLeitura(FErro);
    }
    // Without an error every piece was checked and every slot of crcs is filled, so the CRCs of
    // each entry can be combined now.
    for (const auto& p : FPartes) {
        if (p) {
            FecharPartes(*p);
        }
    }
}

} // namespace tn::tornivo
