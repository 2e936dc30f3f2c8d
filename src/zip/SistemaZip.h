#pragma once
// The few operating-system calls the ZIP writer needs, kept behind one header
// so another system can supply its own implementation beside linux/.
// Functions report failures as system error codes (errno values here) and
// never throw; the writer turns them into messages.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tn::zip::sistema {

struct TnInfoArquivo {
    bool regular = false; // a plain file, after following links
    uint64_t tamanho = 0;
    int64_t modificado = 0; // seconds since 1970, UTC
    uint32_t modo = 0;      // permission and type bits as Unix writes them
};

// Facts of a path, following links. Returns 0 or an error code; a link that
// points nowhere gives ENOENT with *linkQuebrado set.
int Examinar(const std::string& caminho, TnInfoArquivo& info, bool* linkQuebrado = nullptr);
bool EhPasta(const std::string& caminho);
// Facts of a symbolic link itself and the text it holds; an error code when
// caminho is no link.
int ExaminarLink(const std::string& caminho, TnInfoArquivo& info, std::string& alvo);

// Opens a file for reading; fails with EISDIR/EINVAL-like codes unless it is
// a plain file, and never blocks on a pipe.
int AbrirLeitura(const std::string& caminho, intptr_t& arquivo);
// Reads at a position, safe to call from several threads on one handle.
// Returns bytes read (0 at end) or -1 with the code in *codigo.
long long LerEm(intptr_t arquivo, uint64_t posicao, void* destino, size_t n, int* codigo);
void FecharArquivo(intptr_t arquivo);

// Creates a new file for writing (and reading back) under a temporary name
// beside final, "<final>.<pid>-<8 hex digits>.parcial", with O_EXCL and
// O_NOFOLLOW: nothing already at that name, a link least of all, is ever
// opened. Mode 0600, or 0640 with the folder's group when the folder has its
// setgid bit. *temporario receives the name.
int CriarTemporario(const std::string& final, std::string& temporario, intptr_t& arquivo);
int GravarTudo(intptr_t arquivo, const void* dados, size_t n);
int Sincronizar(intptr_t arquivo);
int Esvaziar(intptr_t arquivo); // truncates to 0 and rewinds
// Appends bytes [0, n) of origem to destino (which is positioned at its end).
int CopiarConteudo(intptr_t origem, uint64_t n, intptr_t destino);
// Whether caminho still names the file open as aberto.
bool MesmoArquivo(intptr_t aberto, const std::string& caminho);
// Renames de, the file open as aberto, to para: refused (EEXIST, nothing
// renamed) when another user put a file of theirs under de meanwhile.
int RenomearAberto(intptr_t aberto, const std::string& de, const std::string& para);
int Remover(const std::string& caminho);
void SincronizarPasta(const std::string& pasta);

// How many processors this process may run on (affinity masks count).
unsigned ProcessadoresDisponiveis();

// Local time of a moment, for the MS-DOS date and time fields.
void HoraLocal(int64_t segundos, int& ano, int& mes, int& dia, int& hora, int& minuto,
               int& segundo);

// The system's text for an error code, in the form users know.
std::string TextoErro(int codigo);

} // namespace tn::zip::sistema
