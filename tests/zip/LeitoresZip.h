#pragma once
// Independent readers run on the writer's output (7-Zip, Info-ZIP unzip,
// Python's zipfile), a structural check of split sets, generated sources
// and a way to run a piece of code as an unprivileged user.

#include "zip/FonteZip.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

namespace tnt {

struct SaidaLeitor {
    bool iniciou = false; // the reader program could be started
    int codigo = -1;
    QString texto;
};

bool Tem(const QString& programa);
SaidaLeitor Rodar(const QString& programa, const QStringList& argumentos, int segundos = 300);
// 7zz t (the one reader here that opens split sets).
SaidaLeitor Testar7z(const QString& arquivo, const QString& senha = {});
SaidaLeitor Extrair7z(const QString& arquivo, const QString& pasta, const QString& senha = {});
SaidaLeitor TestarUnzip(const QString& arquivo, const QString& senha = {});
// Python's zipfile: testzip() plus one object per entry with name, size,
// crc, flags and method, as a JSON array in *entradas.
SaidaLeitor TestarPython(const QString& arquivo, const QString& senha, QJsonArray* entradas);

// Checks what APPNOTE asks of a split set: the spanning signature first,
// every local and central header and the end records whole inside one
// segment and found where the directory says. Empty when all is right.
QString VerificarSegmentos(const QStringList& segmentos);

// A source of size bytes: every run of passo bytes starting at a multiple of
// passo holds the byte padrao(start). passo 1 gives any content; a large one
// makes gigabytes cheap to produce.
class FonteGerada : public tn::FonteZip {
public:
    FonteGerada(uint64_t tamanho, std::function<uint8_t(uint64_t)> padrao, uint64_t passo = 1)
        : FTamanho(tamanho), FPadrao(std::move(padrao)), FPasso(passo) {}
    uint64_t Tamanho() const override { return FTamanho; }
    size_t Ler(uint64_t posicao, void* destino, size_t n) override;

private:
    uint64_t FTamanho;
    std::function<uint8_t(uint64_t)> FPadrao;
    uint64_t FPasso;
};

// Runs f in a child process, as user nobody when this process is root (so
// file permissions apply), and returns what f returned.
std::string RodarSemPrivilegios(const std::function<std::string()>& f);
// Runs f in a child process whose files may not grow past limite bytes, as
// on a full disk.
std::string RodarComLimiteArquivo(uint64_t limite, const std::function<std::string()>& f);

// Files in a folder, sorted, without . and ..
QStringList ArquivosEm(const QString& pasta);

} // namespace tnt
