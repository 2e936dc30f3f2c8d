#include "zip/TnEscritorZip.h"

#include "zip/TnErroZip.h"
#include "zip/TnFonteArquivo.h"
#include "zip/TnGravacaoZip.h"
#include "zip/NomeZip.h"
#include "zip/SistemaZip.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tn {

namespace fs = std::filesystem;

EscritorZip::EscritorZip() = default;
EscritorZip::~EscritorZip() = default;

void EscritorZip::DefinirLimiteSegmento(uint64_t bytes) {
    if (bytes != 0 && bytes < kLimiteMinimo) {
        throw ErroZip("O tamanho dos volumes deve ser de pelo menos 72 KiB.");
    }
    FLimite = bytes;
}

void EscritorZip::DefinirNomeArquivo(const fs::path& arquivo) {
    Fechar();
    FArquivo = arquivo;
}

void EscritorZip::DefinirPastaBase(const fs::path& pasta) {
    if (!sistema_zip::EhPasta(pasta.string())) {
        throw ErroZip("A pasta " + pasta.string() + " não existe.", ENOENT);
    }
    FPastaBase = pasta;
}

void EscritorZip::Fechar() {
    FArquivo.clear();
    FEntradas.clear();
    FNomes.clear();
    FGravados.clear();
    FAbortar = false;
}

EscritorZip::Resultado EscritorZip::Registrar(EntradaZip entrada) {
    if (entrada.nome.size() > kNomeMaximo) {
        throw ErroZip("Nome longo demais para o arquivo ZIP: " + entrada.nome);
    }
    if (entrada.nome.empty() || !FNomes.insert(entrada.nome).second) {
        return Resultado::Repetido;
    }
    DataHoraDos(entrada.modificado, entrada.horaDos, entrada.dataDos);
    FEntradas.push_back(std::move(entrada));
    return Resultado::Adicionado;
}

EscritorZip::Resultado EscritorZip::AdicionarArquivo(const fs::path& caminho) {
    fs::path completo = caminho;
    if (completo.is_relative()) {
        completo = (FPastaBase.empty() ? fs::current_path() : FPastaBase) / completo;
    }
    const std::string texto = completo.string();
    sistema_zip::InfoArquivo info;
    bool linkQuebrado = false;
    if (const int codigo = sistema_zip::Examinar(texto, info, &linkQuebrado); codigo != 0) {
        if (linkQuebrado) {
            return Resultado::Ignorado;
        }
        throw ErroZip("Não foi possível acessar o arquivo " + texto + ": " +
                          sistema_zip::TextoErro(codigo),
                      codigo);
    }
    if (!info.regular) {
        return Resultado::Ignorado;
    }
    EntradaZip e;
    e.nome = NomeUtf8(NomeGuardado(texto), e.utf8);
    if (e.nome.empty()) {
        return Resultado::Ignorado;
    }
    if (FNomes.count(e.nome)) {
        return Resultado::Repetido;
    }
    e.tamanho = info.tamanho;
    e.modificado = info.modificado;
    e.modo = info.modo;
    e.fonte = std::make_shared<FonteArquivo>(texto, info.tamanho);
    return Registrar(std::move(e));
}

size_t EscritorZip::AdicionarPasta(const fs::path& pasta, const FiltroZip& filtro) {
    std::error_code erro;
    std::vector<fs::directory_entry> itens;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        itens.push_back(*it);
    }
    if (erro) {
        throw ErroZip("Não foi possível ler a pasta " + pasta.string() + ": " +
                          sistema_zip::TextoErro(erro.value()),
                      erro.value());
    }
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
        if (AdicionarArquivo(item) == Resultado::Adicionado) {
            ++adicionados;
        }
    }
    return adicionados;
}

EscritorZip::Resultado EscritorZip::AdicionarFonte(const std::string& nomeGuardado,
                                                   std::shared_ptr<FonteZip> fonte,
                                                   int64_t modificado, uint32_t modo) {
    EntradaZip e;
    e.nome = NomeUtf8(NomeGuardado(nomeGuardado), e.utf8);
    e.tamanho = fonte->Tamanho();
    e.fonte = std::move(fonte);
    e.modificado = modificado;
    e.modo = modo;
    return Registrar(std::move(e));
}

void EscritorZip::Gravar() {
    if (FArquivo.empty()) {
        throw ErroZip("Nenhum arquivo ZIP foi indicado.");
    }
    FGravados.clear();
    OpcoesGravacao opcoes;
    opcoes.arquivo = FArquivo.string();
    opcoes.limite = FLimite;
    opcoes.trabalhadores =
        FTrabalhadores > 0 ? FTrabalhadores : sistema_zip::ProcessadoresDisponiveis();
    opcoes.sincronizar = FSincronizar;
    opcoes.senha = FSenha;
    opcoes.novoVolume = FNovoVolume;
    opcoes.progresso = FProgresso;
    opcoes.itemProgresso = FItemProgresso;
    GravacaoZip gravacao(std::move(opcoes), FEntradas, FAbortar);
    try {
        FGravados = gravacao.Executar();
    } catch (...) {
        // A cancel ends this save only; saving again starts afresh.
        FAbortar = false;
        throw;
    }
    FAbortar = false;
}

} // namespace tn
