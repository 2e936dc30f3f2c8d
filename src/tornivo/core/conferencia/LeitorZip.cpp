/*
 * Carries one archive through the whole reading and turns what is thrown on the way into text. The
 * end record names the segments, the segments give the directory, and the directory feeds the
 * check of the entries.
 */
#include "tornivo/core/conferencia/LeitorZip.h"

#include "tornivo/core/conferencia/DiretorioZip.h"
#include "tornivo/core/conferencia/TnConferenciaEntradas.h"
#include "tornivo/core/conferencia/TnFalhaLeitura.h"
#include "tornivo/core/conferencia/TnSegmentosZip.h"
#include "zip/SistemaZip.h"

#include <new>

namespace tn::tornivo {

TnLeituraZip LerZip(const QString& arquivo, const QString& senha, const std::atomic<bool>* cancelar,
                    const zip::TnIndiceZip* indice) {
    TnLeituraZip r;
    try {
        const TnFimCentral fim = LerFim(arquivo);
        r.Segmentos = SegmentosDe(arquivo, fim.Disco);
        const TnSegmentosZip seg(r.Segmentos);
        const std::vector<TnEntradaCentral> entradas = LerCentral(seg, fim);
        // 8-bit bytes as the writer gave them to the cipher: the system's
        // code page, UTF-8 here.
        TnConferenciaEntradas conferencia(seg, entradas, senha.toUtf8(), indice, cancelar);
        conferencia.Conferir(zip::sistema::ProcessadoresDisponiveis());
        // Reached only when every entry passed, so a failed read keeps 0 here, while Segmentos is
        // already filled once the end record was readable.
        r.Entradas = static_cast<qint64>(entradas.size());
    } catch (const TnFalhaLeitura& f) {
        r.Erro = f.Mensagem;
    } catch (const std::bad_alloc&) {
        r.Erro = QStringLiteral("memória insuficiente para conferir o arquivo");
    }
    return r;
}

} // namespace tn::tornivo
