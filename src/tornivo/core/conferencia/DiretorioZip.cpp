/*
 * Decodes the records at the end of a ZIP set that tell where its entries lie. LerFim reads the
 * last segment alone, and the disk number it returns is what SegmentosDe needs to name the other
 * files. LerCentral then takes a reader over that list of files, with the same end record, and
 * turns the directory into entries. Nothing is kept between the calls, and damage shows as
 * TnFalhaLeitura.
 */
#include "tornivo/core/conferencia/DiretorioZip.h"

#include "tornivo/core/conferencia/TnFalhaLeitura.h"
#include "tornivo/core/conferencia/TnSegmentosZip.h"

#include <QFile>

namespace tn::tornivo {

namespace {
// Signatures as LerU32 gives them, low byte first: the bytes 50 4B 01 02 on the disk read as
// 0x02014b50.
constexpr uint32_t kCentral = 0x02014b50u;
constexpr uint32_t kFim = 0x06054b50u;
constexpr uint32_t kFim64 = 0x06064b50u;
constexpr uint32_t kLocalizador64 = 0x07064b50u;
} // namespace

// Takes an extension of four characters for granted. "dados.zip" with ultimoDisco 2 gives
// dados.z01, dados.z02, dados.zip; with 0, the archive alone.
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
    // The longest tail that can matter: a comment of 65535 bytes, the end record's 22 and the
    // Zip64 locator's 20 before it. A shorter file is taken whole.
    const qint64 janela = std::min<qint64>(f.size(), 65535 + 22 + 20);
    f.seek(f.size() - janela);
    const QByteArray cauda = f.read(janela);
    const auto* p = reinterpret_cast<const uint8_t*>(cauda.constData());
    // The search goes backwards from the last place where 22 bytes still fit, so the fields read
    // below lie inside cauda. A file under 22 bytes starts negative and is refused.
    qsizetype i = cauda.size() - 22;
    while (i >= 0 && LerU32(p + i) != kFim) {
        --i;
    }
    if (i < 0) {
        throw TnFalhaLeitura(QStringLiteral("o fim do diretório central não foi encontrado"));
    }
    TnFimCentral fim;
    fim.Disco = LerU16(p + i + 4);
    fim.DiscoCentral = LerU16(p + i + 6);
    fim.Entradas = LerU16(p + i + 10);
    fim.TamanhoCentral = LerU32(p + i + 12);
    fim.PosicaoCentral = LerU32(p + i + 16);
    const qsizetype loc = i - 20;
    // The locator, when there is one, is the 20 bytes right before the end record. The Zip64
    // record it leads to then replaces all five values, not only those that overflowed.
    if (loc >= 0 && LerU32(p + loc) == kLocalizador64) {
        const qint64 pos64 = static_cast<qint64>(LerU64(p + loc + 8));
        uint8_t r[56];
        // The Zip64 end record sits in the last segment, right before its
        // locator.
        if (!f.seek(pos64) || f.read(reinterpret_cast<char*>(r), 56) != 56 || LerU32(r) != kFim64) {
            throw TnFalhaLeitura(QStringLiteral("o registro final Zip64 não foi encontrado"));
        }
        fim.Disco = LerU32(r + 16);
        fim.DiscoCentral = LerU32(r + 20);
        fim.Entradas = LerU64(r + 32);
        fim.TamanhoCentral = LerU64(r + 40);
        fim.PosicaoCentral = LerU64(r + 48);
    }
    return fim;
}

std::vector<TnEntradaCentral> LerCentral(const TnSegmentosZip& seg, const TnFimCentral& fim) {
    // Segments count from 0, so in a set of 3 files number 3 is already outside.
    if (fim.DiscoCentral >= static_cast<uint32_t>(seg.Quantos())) {
        throw TnFalhaLeitura(QStringLiteral("o diretório central aponta um segmento que não "
                                            "existe"));
    }
    QByteArray dados(static_cast<qsizetype>(fim.TamanhoCentral), '\0');
    // PosicaoCentral counts from the start of its own segment; adding Inicio makes it the offset
    // over the whole set that Ler takes.
    seg.Ler(seg.Inicio(static_cast<int>(fim.DiscoCentral)) + fim.PosicaoCentral,
            reinterpret_cast<uint8_t*>(dados.data()), static_cast<size_t>(dados.size()));
    const auto* p = reinterpret_cast<const uint8_t*>(dados.constData());
    std::vector<TnEntradaCentral> entradas;
    qsizetype i = 0;
    // 46 is the fixed part of a header. Anything else at this place ends the loop quietly, and the
    // count after it decides whether that was the end or damage.
    while (i + 46 <= dados.size() && LerU32(p + i) == kCentral) {
        TnEntradaCentral e;
        e.Flags = LerU16(p + i + 8);
        e.Metodo = LerU16(p + i + 10);
        e.Crc = LerU32(p + i + 16);
        e.Comprimido = LerU32(p + i + 20);
        e.Tamanho = LerU32(p + i + 24);
        const uint16_t nome = LerU16(p + i + 28);
        const uint16_t extra = LerU16(p + i + 30);
        const uint16_t comentario = LerU16(p + i + 32);
        e.Disco = LerU16(p + i + 34);
        e.Posicao = LerU32(p + i + 42);
        if (i + 46 + nome + extra + comentario > dados.size()) {
            break;
        }
        e.Nome = dados.mid(i + 46, nome);
        // Zip64: the fields that did not fit follow in this order.
        for (qsizetype x = i + 46 + nome; x + 4 <= i + 46 + nome + extra;) {
            const uint16_t id = LerU16(p + x);
            const uint16_t n = LerU16(p + x + 2);
            if (id == 0x0001) {
                qsizetype c = x + 4;
                // c moves on only past values that were taken, since a value is present only when
                // its short field is saturated. With Posicao alone at 0xFFFFFFFF, its 8 bytes are
                // the first in the record.
                if (e.Tamanho == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Tamanho = LerU64(p + c);
                    c += 8;
                }
                if (e.Comprimido == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Comprimido = LerU64(p + c);
                    c += 8;
                }
                if (e.Posicao == 0xFFFFFFFFu && c + 8 <= x + 4 + n) {
                    e.Posicao = LerU64(p + c);
                    c += 8;
                }
                if (e.Disco == 0xFFFFu && c + 4 <= x + 4 + n) {
                    e.Disco = LerU32(p + c);
                }
            }
            // Records with other ids are stepped over by their length; the 4 keeps the loop moving
            // even when n is 0.
            x += 4 + n;
        }
        entradas.push_back(e);
        i += 46 + nome + extra + comentario;
    }
    // A difference either way is refused, so an entry lost to an early end of the loop cannot go
    // unnoticed.
    if (entradas.size() != fim.Entradas) {
        throw TnFalhaLeitura(QStringLiteral("o diretório central tem %1 entradas legíveis de %2")
                                 .arg(entradas.size())
                                 .arg(fim.Entradas));
    }
    return entradas;
}

} // namespace tn::tornivo
