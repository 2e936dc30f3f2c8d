#pragma once
// A private folder (0700) beside a final name, for an outside program this
// process runs that must write its output by name (7-Zip writing an
// archive). The folder is held open for the object's life and the program is
// given a path through this process's descriptor of it, so another user who
// may write the parent folder, and renames or replaces the folder's name
// meanwhile, changes nothing of where the program writes. The folder has the
// temporary-name form of ArquivoExclusivo.h: what a killed run leaves of it is
// cleared by RemoverTemporariosMortos.

#include <QString>

namespace tn {

class TnPastaAoLado {
public:
    explicit TnPastaAoLado(const QString& nomeFinal);
    // Removes what is in the folder, through the descriptor, and the folder
    // itself under whatever name it has by then.
    ~TnPastaAoLado();
    TnPastaAoLado(const TnPastaAoLado&) = delete;
    TnPastaAoLado& operator=(const TnPastaAoLado&) = delete;

    // False when the folder could not be made; Erro() says why, in Portuguese.
    bool Valida() const { return FDescritor >= 0; }
    const QString& Erro() const { return FErro; }
    // The folder by its name, for messages.
    const QString& Caminho() const { return FCaminho; }
    // The path of nome inside the folder that reaches it whatever happens to
    // the folder's name, for a program this process starts while the object
    // lives (it inherits a descriptor of the folder; so does any other
    // program started meanwhile, which then may reach the folder too).
    QString CaminhoFixo(const QString& nome);
    // Whether nome was written in the folder (a regular file of this user).
    bool Existe(const QString& nome) const;
    // Gives nome the mode of ModoArquivoNovo (ArquivoExclusivo.h) for the
    // final folder, makes it durable and renames it over nomeFinal (a link
    // there is replaced, never written through), then syncs both folders.
    // Refuses anything but a regular file of this user.
    bool ColocarNoLugar(const QString& nome, const QString& nomeFinal, QString* erro = nullptr);

private:
    int FDescritor = -1;
    int FHerdado = -1;
    QString FCaminho;
    QString FErro;
};

} // namespace tn
