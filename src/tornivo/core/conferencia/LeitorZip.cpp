#include "tornivo/core/conferencia/LeitorZip.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tn::tornivo {

namespace {

constexpr uint32_t kLocal = 0x04034b50u;
constexpr uint32_t kCentral = 0x02014b50u;
constexpr uint32_t kFim = 0x06054b50u;
constexpr uint32_t kFim64 = 0x06064b50u;
constexpr uint32_t kLocalizador64 = 0x07064b50u;
constexpr qint64 kBloco = 1 << 20;

class TnFalhaLeitura {
public:
    explicit TnFalhaLeitura(QString m) : Mensagem(std::move(m)) {}
    QString Mensagem;
};

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) {
    return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32);
}

// The segments of the set as one stream addressed by (segment, offset).
class TnSegmentos {
public:
    explicit TnSegmentos(QStringList caminhos) : FCaminhos(std::move(caminhos)) {
        for (const QString& c : FCaminhos) {
            auto f = std::make_unique<QFile>(c);
            if (!f->open(QIODevice::ReadOnly)) {
                throw TnFalhaLeitura(c + QStringLiteral(": ") + f->errorString());
            }
            FTamanhos.push_back(f->size());
            FArquivos.push_back(std::move(f));
        }
    }
    qint64 Tamanho(int s) const { return FTamanhos.at(static_cast<size_t>(s)); }
    int Quantos() const { return static_cast<int>(FArquivos.size()); }

    // n bytes from (s, pos) on, going on into the next segments.
    void Ler(int s, qint64 pos, uint8_t* destino, qint64 n) {
        while (n > 0) {
            if (s >= Quantos()) {
                throw TnFalhaLeitura(QStringLiteral("o arquivo termina antes dos dados que o "
                                                    "diretório indica"));
            }
            const qint64 aqui = std::min(n, Tamanho(s) - pos);
            if (aqui <= 0) {
                ++s;
                pos = 0;
                continue;
            }
            QFile& f = *FArquivos[static_cast<size_t>(s)];
            if (!f.seek(pos) || f.read(reinterpret_cast<char*>(destino), aqui) != aqui) {
                throw TnFalhaLeitura(FCaminhos.at(s) + QStringLiteral(": leitura falhou"));
            }
            destino += aqui;
            n -= aqui;
            pos += aqui;
        }
    }
    // Moves (s, pos) forward by n bytes.
    void Avancar(int& s, qint64& pos, qint64 n) const {
        pos += n;
        while (s < Quantos() && pos >= Tamanho(s) && s + 1 < Quantos()) {
            pos -= Tamanho(s);
            ++s;
        }
    }

private:
    QStringList FCaminhos;
    std::vector<std::unique_ptr<QFile>> FArquivos;
    std::vector<qint64> FTamanhos;
};

// The traditional PKWARE cipher, deciphering: each plain byte updates the
// keys, as the writer's did when it enciphered.
class TnDecifra {
public:
    explicit TnDecifra(const QByteArray& senha) : FTabela(get_crc_table()) {
        for (const char c : senha) {
            Atualizar(static_cast<uint8_t>(c));
        }
    }
    void Decifrar(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t t = (FK2 | 2u) & 0xFFFFu;
            p[i] = static_cast<uint8_t>(p[i] ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
            Atualizar(p[i]);
        }
    }

private:
    uint32_t Crc(uint32_t crc, uint8_t b) const {
        return static_cast<uint32_t>(FTabela[(crc ^ b) & 0xFFu]) ^ (crc >> 8);
    }
    void Atualizar(uint8_t b) {
        FK0 = Crc(FK0, b);
        FK1 = (FK1 + (FK0 & 0xFFu)) * 134775813u + 1u;
        FK2 = Crc(FK2, static_cast<uint8_t>(FK1 >> 24));
    }
    const z_crc_t* FTabela;
    uint32_t FK0 = 0x12345678u;
    uint32_t FK1 = 0x23456789u;
    uint32_t FK2 = 0x34567890u;
};

struct TnEntrada {
    QByteArray Nome;
    uint16_t Flags = 0;
    uint16_t Metodo = 0;
    uint32_t Crc = 0;
    uint64_t Comprimido = 0;
    uint64_t Tamanho = 0;
    uint32_t Disco = 0;
    uint64_t Posicao = 0;
};

struct TnFimCentral {
    uint32_t Disco = 0;
    uint32_t DiscoCentral = 0;
    uint64_t Entradas = 0;
    uint64_t TamanhoCentral = 0;
    uint64_t PosicaoCentral = 0;
};

QStringList SegmentosDe(const QString& arquivo, uint32_t ultimoDisco) {
    QStringList l;
    const QString base = arquivo.left(arquivo.size() - 4);
    for (uint32_t d = 1; d <= ultimoDisco; ++d) {
        l << base + QStringLiteral(".z%1").arg(d, 2, 10, QLatin1Char('0'));
    }
    l << arquivo;
    return l;
}

TnFimCentral LerFim(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        throw TnFalhaLeitura(arquivo + QStringLiteral(": ") + f.errorString());
    }
    const qint64 janela = std::min<qint64>(f.size(), 65535 + 22 + 20);
    f.seek(f.size() - janela);
    const QByteArray cauda = f.read(janela);
    const auto* p = reinterpret_cast<const uint8_t*>(cauda.constData());
    qsizetype i = cauda.size() - 22;
    while (i >= 0 && U32(p + i) != kFim) {
        --i;
    }
    if (i < 0) {
        throw TnFalhaLeitura(QStringLiteral("o fim do diretório central não foi encontrado"));
    }
    TnFimCentral fim;
    fim.Disco = U16(p + i + 4);
    fim.DiscoCentral = U16(p + i + 6);
    fim.Entradas = U16(p + i + 10);
    fim.TamanhoCentral = U32(p + i + 12);
    fim.PosicaoCentral = U32(p + i + 16);
    const qsizetype loc = i - 20;
    if (loc >= 0 && U32(p + loc) == kLocalizador64) {
        const qint64 pos64 = static_cast<qint64>(U64(p + loc + 8));
        uint8_t r[56];
        // The Zip64 end record sits in the last segment, right before its
        // locator.
        if (!f.seek(pos64) || f.read(reinterpret_cast<char*>(r), 56) != 56 || U32(r) != kFim64) {
            throw TnFalhaLeitura(QStringLiteral("o registro final Zip64 não foi encontrado"));
        }
        fim.Disco = U32(r + 16);
        fim.DiscoCentral = U32(r + 20);
        fim.Entradas = U64(r + 32);
        fim.TamanhoCentral = U64(r + 40);
        fim.PosicaoCentral = U64(r + 48);
    }
    return fim;
}

std::vector<TnEntrada> LerCentral(TnSegmentos& seg, const TnFimCentral& fim) {
    QByteArray dados(static_cast<qsizetype>(fim.TamanhoCentral), '\0');
    seg.Ler(static_cast<int>(fim.DiscoCentral), static_cast<qint64>(fim.PosicaoCentral),
            reinterpret_cast<uint8_t*>(dados.data()), dados.size());
    const auto* p = reinterpret_cast<const uint8_t*>(dados.constData());
    std::vector<TnEntrada> entradas;
    qsizetype i = 0;
    while (i + 46 <= dados.size() && U32(p + i) == kCentral) {
        TnEntrada e;
        e.Flags = U16(p + i + 8);
        e.Metodo = U16(p + i + 10);
        e.Crc = U32(p + i + 16);
        e.Comprimido = U32(p + i + 20);
        e.Tamanho = U32(p + i + 24);
        const uint16_t nome = U16(p + i + 28);
        const uint16_t extra = U16(p + i + 30);
        const uint16_t comentario = U16(p + i + 32);
        e.Disco = U16(p + i + 34);
        e.Posicao = U32(p + i + 42);
        if (i + 46 + nome + extra + comentario > dados.size()) {
            break;
        }
        e.Nome = dados.mid(i + 46, nome);
        // Zip64: the fields that did not fit follow in this order.
        for (qsizetype x = i + 46 + nome; x + 4 <= i + 46 + nome + extra;) {
            const uint16_t id = U16(p + x);
            const uint16_t n = U16(p + x + 2);
            if (id == 0x0001) {
                qsizetype c = x + 4;
                if (e.Tamanho == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Tamanho = U64(p + c);
                    c += 8;
                }
                if (e.Comprimido == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Comprimido = U64(p + c);
                    c += 8;
                }
                if (e.Posicao == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Posicao = U64(p + c);
                    c += 8;
                }
                if (e.Disco == 0xFFFFu && c + 4 <= x + 4 + n) {
                    e.Disco = U32(p + c);
                }
            }
            x += 4 + n;
        }
        entradas.push_back(e);
        i += 46 + nome + extra + comentario;
    }
    if (entradas.size() != fim.Entradas) {
        throw TnFalhaLeitura(QStringLiteral("o diretório central tem %1 entradas legíveis de %2")
                                 .arg(entradas.size())
                                 .arg(fim.Entradas));
    }
    return entradas;
}

void ConferirEntrada(TnSegmentos& seg, const TnEntrada& e, const QByteArray& senha,
                     const std::atomic<bool>* cancelar) {
    const QString nome = QString::fromUtf8(e.Nome);
    int s = static_cast<int>(e.Disco);
    qint64 pos = static_cast<qint64>(e.Posicao);
    uint8_t local[30];
    seg.Ler(s, pos, local, 30);
    if (U32(local) != kLocal) {
        throw TnFalhaLeitura(nome + QStringLiteral(": cabeçalho local ausente"));
    }
    seg.Avancar(s, pos, 30 + U16(local + 26) + U16(local + 28));

    std::unique_ptr<TnDecifra> decifra;
    qint64 resta = static_cast<qint64>(e.Comprimido);
    std::vector<uint8_t> bloco(static_cast<size_t>(kBloco));
    if (e.Flags & 1u) {
        if (senha.isEmpty()) {
            throw TnFalhaLeitura(nome + QStringLiteral(": cifrado, e o trabalho não tem senha"));
        }
        decifra = std::make_unique<TnDecifra>(senha);
        uint8_t cabecalho[12];
        seg.Ler(s, pos, cabecalho, 12);
        seg.Avancar(s, pos, 12);
        decifra->Decifrar(cabecalho, 12);
        resta -= 12;
    }
    if (e.Metodo != 0 && e.Metodo != 8) {
        throw TnFalhaLeitura(
            nome + QStringLiteral(": método de compressão %1 desconhecido").arg(e.Metodo));
    }
    z_stream z{};
    if (e.Metodo == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        throw TnFalhaLeitura(QStringLiteral("zlib não iniciou"));
    }
    std::vector<uint8_t> saida(e.Metodo == 8 ? static_cast<size_t>(kBloco) : 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t tamanho = 0;
    bool terminou = e.Metodo == 0;
    try {
        while (resta > 0) {
            if (cancelar != nullptr && cancelar->load()) {
                throw TnFalhaLeitura(QStringLiteral("conferência cancelada pelo usuário"));
            }
            const qint64 n = std::min(resta, kBloco);
            seg.Ler(s, pos, bloco.data(), n);
            seg.Avancar(s, pos, n);
            resta -= n;
            if (decifra) {
                decifra->Decifrar(bloco.data(), static_cast<size_t>(n));
            }
            if (e.Metodo == 0) {
                crc = crc32(crc, bloco.data(), static_cast<uInt>(n));
                tamanho += static_cast<uint64_t>(n);
                continue;
            }
            z.next_in = bloco.data();
            z.avail_in = static_cast<uInt>(n);
            while (z.avail_in > 0 && !terminou) {
                z.next_out = saida.data();
                z.avail_out = static_cast<uInt>(saida.size());
                const int r = inflate(&z, Z_NO_FLUSH);
                if (r != Z_OK && r != Z_STREAM_END) {
                    throw TnFalhaLeitura(nome + QStringLiteral(": dados comprimidos inválidos"));
                }
                const size_t feitos = saida.size() - z.avail_out;
                crc = crc32(crc, saida.data(), static_cast<uInt>(feitos));
                tamanho += feitos;
                terminou = r == Z_STREAM_END;
            }
        }
        // The last block may leave output still inside zlib.
        while (e.Metodo == 8 && !terminou) {
            z.next_out = saida.data();
            z.avail_out = static_cast<uInt>(saida.size());
            z.avail_in = 0;
            const int r = inflate(&z, Z_NO_FLUSH);
            const size_t feitos = saida.size() - z.avail_out;
            crc = crc32(crc, saida.data(), static_cast<uInt>(feitos));
            tamanho += feitos;
            terminou = r == Z_STREAM_END;
            if (r != Z_OK && r != Z_STREAM_END) {
                break;
            }
            if (feitos == 0 && r == Z_OK) {
                break;
            }
        }
    } catch (...) {
        if (e.Metodo == 8) {
            inflateEnd(&z);
        }
        throw;
    }
    if (e.Metodo == 8) {
        inflateEnd(&z);
    }
    if (!terminou) {
        throw TnFalhaLeitura(nome + QStringLiteral(": os dados comprimidos terminam antes do fim"));
    }
    if (static_cast<uint32_t>(crc) != e.Crc || tamanho != e.Tamanho) {
        throw TnFalhaLeitura(
            nome + QStringLiteral(": CRC %1 e %2 bytes lidos, o arquivo diz CRC %3 e %4 bytes")
                       .arg(static_cast<uint32_t>(crc), 8, 16, QLatin1Char('0'))
                       .arg(tamanho)
                       .arg(e.Crc, 8, 16, QLatin1Char('0'))
                       .arg(e.Tamanho));
    }
}

} // namespace

TnLeituraZip LerZip(const QString& arquivo, const QString& senha,
                    const std::atomic<bool>* cancelar) {
    TnLeituraZip r;
    try {
        const TnFimCentral fim = LerFim(arquivo);
        r.Segmentos = SegmentosDe(arquivo, fim.Disco);
        TnSegmentos seg(r.Segmentos);
        // 8-bit bytes as the writer gave them to the cipher: the system's
        // code page, UTF-8 here.
        const QByteArray bytesSenha = senha.toUtf8();
        for (const TnEntrada& e : LerCentral(seg, fim)) {
            ConferirEntrada(seg, e, bytesSenha, cancelar);
            ++r.Entradas;
        }
    } catch (const TnFalhaLeitura& f) {
        r.Erro = f.Mensagem;
    }
    return r;
}

} // namespace tn::tornivo
