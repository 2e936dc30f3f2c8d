/*
 * Collects entries and hands them to a single writing pass. The Adicionar methods lead to
 * Registrar, which keeps the name set FNomes and the list FEntradas in step; what comes from the
 * disk is examined and passes through RegistrarDoDisco first. DefinirNomeArquivo empties the list,
 * so it must come before the entries are added, and Gravar refuses to run without a name. The
 * entries stay after Gravar, so they can be saved again until Fechar.
 */
#include "zip/TnEscritorZip.h"

#include "zip/NomeZip.h"
#include "zip/SistemaZip.h"
#include "zip/TnErroZip.h"
#include "zip/TnFonteArquivo.h"
#include "zip/TnGravacaoZip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tn::zip {

namespace fs = std::filesystem;

namespace {

// The text a symbolic link holds, as the content of its entry.
class TnFonteTexto : public TnFonteZip {
public:
    explicit TnFonteTexto(std::string texto) : FTexto(std::move(texto)) {}
    uint64_t Tamanho() const override { return FTexto.size(); }
    size_t Ler(uint64_t posicao, void* destino, size_t n) override {
        // A position at or past the end gives 0 and keeps the subtraction below from wrapping
        // around. With a 10-byte text, posicao 8 and n 64, the copy is 2 bytes.
        if (posicao >= FTexto.size()) {
            return 0;
        }
        const size_t parte = std::min<size_t>(n, FTexto.size() - static_cast<size_t>(posicao));
        std::memcpy(destino, FTexto.data() + posicao, parte);
        return parte;
    }

private:
    std::string FTexto;
};

} // namespace

TnEscritorZip::TnEscritorZip() = default;
TnEscritorZip::~TnEscritorZip() = default;

void TnEscritorZip::DefinirLimiteSegmento(uint64_t bytes) {
    // 73728 bytes is accepted and 73727 throws, leaving the previous limit in force.
    if (bytes != 0 && bytes < kLimiteMinimo) {
        throw TnErroZip("O tamanho dos volumes deve ser de pelo menos 72 KiB.");
    }
    FLimite = bytes;
}

void TnEscritorZip::DefinirNomeArquivo(const fs::path& arquivo) {
    // Fechar also clears FArquivo, so it must run before the new name is stored.
    Fechar();
    FArquivo = arquivo;
}

void TnEscritorZip::DefinirPastaBase(const fs::path& pasta) {
    if (!sistema::EhPasta(pasta.string())) {
        throw TnErroZip("A pasta " + pasta.string() + " não existe.", ENOENT);
    }
    FPastaBase = pasta;
}

// Drops what belongs to one archive, including a pending Abortar. The limit, workers, password,
// handlers and base folder stay for the next one.
void TnEscritorZip::Fechar() {
    FArquivo.clear();
    FEntradas.clear();
    FNomes.clear();
    FGravados.clear();
    FIndice.clear();
    FAbortar = false;
}

TnEscritorZip::Resultado TnEscritorZip::Registrar(TnEntradaZip entrada) {
    if (entrada.nome.size() > kNomeMaximo) {
        throw TnErroZip("Nome longo demais para o arquivo ZIP: " + entrada.nome);
    }
    // The insert tests and claims the name in one step. An empty name is reported as Repetido too,
    // so RegistrarDoDisco sorts that case out beforehand.
    if (entrada.nome.empty() || !FNomes.insert(entrada.nome).second) {
        return Resultado::Repetido;
    }
    // Computed once here; ConsumirPeca later needs horaDos for the encryption check byte of large
    // entries.
    DataHoraDos(entrada.modificado, entrada.horaDos, entrada.dataDos);
    FEntradas.push_back(std::move(entrada));
    return Resultado::Adicionado;
}

std::string TnEscritorZip::Completo(const fs::path& caminho) const {
    // With base folder /dados, "a/b.txt" becomes "/dados/a/b.txt"; without one, the current folder
    // at the time of the call is used. Absolute paths pass unchanged.
    if (caminho.is_relative()) {
        return ((FPastaBase.empty() ? fs::current_path() : FPastaBase) / caminho).string();
    }
    return caminho.string();
}

TnEscritorZip::Resultado TnEscritorZip::RegistrarDoDisco(const std::string& caminho,
                                                         const sistema::TnInfoArquivo& info,
                                                         std::shared_ptr<TnFonteZip> fonte) {
    TnEntradaZip e;
    e.nome = NomeUtf8(NomeGuardado(caminho), e.utf8);
    // Nothing is left of a path such as "/" once its root is removed, so there is no name to
    // store.
    if (e.nome.empty()) {
        return Resultado::Ignorado;
    }
    if (FNomes.count(e.nome)) {
        return Resultado::Repetido;
    }
    e.tamanho = info.tamanho;
    e.modificado = info.modificado;
    e.modo = info.modo;
    e.fonte = std::move(fonte);
    return Registrar(std::move(e));
}

TnEscritorZip::Resultado TnEscritorZip::AdicionarArquivo(const fs::path& caminho) {
    const std::string texto = Completo(caminho);
    sistema::TnInfoArquivo info;
    bool linkQuebrado = false;
    if (const int codigo = sistema::Examinar(texto, info, &linkQuebrado); codigo != 0) {
        if (linkQuebrado) {
            return Resultado::Ignorado;
        }
        throw TnErroZip("Não foi possível acessar o arquivo " + texto + ": " +
                            sistema::TextoErro(codigo),
                        codigo);
    }
    if (!info.regular) {
        return Resultado::Ignorado;
    }
    // The file is not opened yet, so a long list holds no handles. The size seen now is the most
    // that will be read from it.
    return RegistrarDoDisco(texto, info, std::make_shared<TnFonteArquivo>(texto, info.tamanho));
}

TnEscritorZip::Resultado TnEscritorZip::AdicionarLink(const fs::path& caminho) {
    const std::string texto = Completo(caminho);
    sistema::TnInfoArquivo info;
    std::string alvo;
    if (const int codigo = sistema::ExaminarLink(texto, info, alvo); codigo != 0) {
        throw TnErroZip(
            "Não foi possível acessar o link " + texto + ": " + sistema::TextoErro(codigo), codigo);
    }
    return RegistrarDoDisco(texto, info, std::make_shared<TnFonteTexto>(std::move(alvo)));
}

// Reads the whole listing before descending, so the folder's iterator is gone by the time of the
// recursion, however deep the tree. Folders get no entry of their own, so an empty one leaves no
// trace. If a later item throws, the entries added before it stay in the list.
size_t TnEscritorZip::AdicionarPasta(const fs::path& pasta, const FiltroZip& filtro) {
    std::error_code erro;
    std::vector<fs::directory_entry> itens;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        itens.push_back(*it);
    }
    if (erro) {
        throw TnErroZip("Não foi possível ler a pasta " + pasta.string() + ": " +
                            sistema::TextoErro(erro.value()),
                        erro.value());
    }
    // The listing comes in no fixed order; sorting makes the archive's order repeatable.
    std::sort(itens.begin(), itens.end());
    size_t adicionados = 0;
    for (const auto& entrada : itens) {
        const fs::path& item = entrada.path();
        std::error_code e2;
        // The entry's own type comes with the listing: no extra system call.
        if (entrada.is_directory(e2) && !entrada.is_symlink(e2)) {
            if (!filtro || filtro(item, true)) {
                adicionados += AdicionarPasta(item, filtro);
            }
            continue;
        }
        if (filtro && !filtro(item, false)) {
            continue;
        }
        const Resultado r = entrada.is_symlink(e2) ? AdicionarLink(item) : AdicionarArquivo(item);
        if (r == Resultado::Adicionado) {
            ++adicionados;
        }
    }
    return adicionados;
}

TnEscritorZip::Resultado TnEscritorZip::AdicionarFonte(const std::string& nomeGuardado,
                                                       std::shared_ptr<TnFonteZip> fonte,
                                                       int64_t modificado, uint32_t modo) {
    TnEntradaZip e;
    e.nome = NomeUtf8(NomeGuardado(nomeGuardado), e.utf8);
    // Read before the pointer is moved into the entry, and fonte must not be null here.
    e.tamanho = fonte->Tamanho();
    e.fonte = std::move(fonte);
    e.modificado = modificado;
    e.modo = modo;
    return Registrar(std::move(e));
}

void TnEscritorZip::Gravar() {
    if (FArquivo.empty()) {
        throw TnErroZip("Nenhum arquivo ZIP foi indicado.");
    }
    // Cleared before the work starts, so a failed save does not show the results of an earlier
    // one.
    FGravados.clear();
    FIndice.clear();
    TnOpcoesGravacao opcoes;
    opcoes.arquivo = FArquivo.string();
    opcoes.limite = FLimite;
    opcoes.trabalhadores =
        FTrabalhadores > 0 ? FTrabalhadores : sistema::ProcessadoresDisponiveis();
    opcoes.sincronizar = FSincronizar;
    opcoes.senha = FSenha;
    opcoes.novoVolume = FNovoVolume;
    opcoes.progresso = FProgresso;
    opcoes.itemProgresso = FItemProgresso;
    opcoes.indice = &FIndice;
    // The entries go by reference because the run writes CRC, sizes and offsets into them; the
    // flag does too, so that Abortar from another thread reaches the running save.
    TnGravacaoZip gravacao(std::move(opcoes), FEntradas, FAbortar);
    try {
        FGravados = gravacao.Executar();
    } catch (...) {
        // A cancel ends this save only; saving again starts afresh.
        FIndice.clear();
        FAbortar = false;
        throw;
    }
    // An Abortar that came after the last check would otherwise cancel the next save.
    FAbortar = false;
}

} // namespace tn::zip
