#pragma once
// Working with a Firebird server of this machine through its services
// manager: the server reads and writes files itself, under its own account,
// so what it touches must lie in a folder it may reach and nobody else may.
// One header per port; each operating system implements it beside.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace tn {

// True when servidor (a host name or an address, as a database row names
// its server) is this machine: "localhost", a loopback address, this
// machine's own name or one of its addresses. No name is looked up.
bool EhEstaMaquina(const QString& servidor);

// The group of the account whose process listens on this machine's TCP
// port; none when nothing listens there.
std::optional<unsigned> GrupoDoServidor(int porta);

// A folder of one run shared with a server of this machine: made
// exclusively in the system's temporary folder, owned by this process's
// user, the server's group, mode 0770; no other user may reach it. Only
// root or a member of that group may make it. Whatever it made in it is
// removed with it when the object ends; nothing else is.
class TnPastaServidor {
public:
    // Null, with the system's reason in erro, when it cannot be made.
    static std::unique_ptr<TnPastaServidor> Criar(unsigned grupo, QString& erro);
    ~TnPastaServidor();
    TnPastaServidor(const TnPastaServidor&) = delete;
    TnPastaServidor& operator=(const TnPastaServidor&) = delete;

    // The folder, with a trailing "/".
    QString Caminho() const { return FCaminho; }
    // A named pipe the server may open for writing (mode 0660); its path,
    // or empty with the reason in erro.
    QString CriarFila(const QString& nome, QString& erro);
    // A copy of origem the server may read (mode 0640); its path, or empty
    // with the reason in erro (also when cancelar became true meanwhile).
    QString Copiar(const QString& origem, const QString& nome, const std::atomic<bool>* cancelar,
                   QString& erro);
    // Empties a copy made here: a server reading it meets its end at once.
    void Esvaziar(const QString& caminho);

private:
    TnPastaServidor(QString caminho, unsigned grupo);

    QString FCaminho;
    unsigned FGrupo;
    QStringList FFeitos;
};

// Drains a named pipe that a server writes into a new file, on a thread of
// its own, while the caller waits for the tool that drives the server. The
// file destino is made exclusively, never through a link, with the mode of
// a new file of its folder; it is removed again unless Concluir succeeds.
// When cancelar becomes true the pipe is closed: the server's next write
// fails and its work ends.
class TnLeituraFila {
public:
    TnLeituraFila(QString fila, QString destino, const std::atomic<bool>* cancelar);
    ~TnLeituraFila();
    TnLeituraFila(const TnLeituraFila&) = delete;
    TnLeituraFila& operator=(const TnLeituraFila&) = delete;

    // Opens the pipe and the file and starts reading; false with the reason.
    bool Iniciar(QString& erro);
    // The tool has ended: once the pipe is empty nothing more will come.
    // True when the whole stream reached the file; false with the reason
    // (the partial file is removed).
    bool Concluir(QString& erro);
    // The tool failed or was cancelled: the pipe is closed (the server
    // stops) and the partial file removed.
    void Descartar();
    qint64 Bytes() const { return FBytes; }

private:
    void Ler();
    void Parar();

    QString FFila, FDestino;
    bool FCriado = false;
    const std::atomic<bool>* FCancelar;
    int FEntrada = -1;
    int FSaida = -1;
    std::atomic<bool> FTerminou{false};
    std::atomic<bool> FDescartar{false};
    std::atomic<qint64> FBytes{0};
    int FErro = 0;
    std::thread FLinha;
};

} // namespace tn
