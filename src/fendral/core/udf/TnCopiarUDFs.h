#pragma once
// Copies the UDF libraries shipped beside the program (udf_linux32/ or
// udf_linux64/) into the UDF folder of the installed Firebird server. Never
// replaces a library the server already has; reports each failed copy and
// goes on with the next. One object per use: create, Executar, destroy.

#include "shared/firebird/InstalacaoFirebird.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tn::fendral {

class TnCopiarUDFs {
public:
    // diretorioFirebird: where the installation is (tests point it away).
    explicit TnCopiarUDFs(std::function<QString()> diretorioFirebird = DiretorioFirebird);
    TnCopiarUDFs(const TnCopiarUDFs&) = delete;
    TnCopiarUDFs& operator=(const TnCopiarUDFs&) = delete;

    // Does nothing when no Firebird installation is found.
    void Executar();

    // File names (no folder) found beside the program, then only those
    // still to copy; names are compared without regard to case.
    const QStringList& Arquivos() const { return FArquivos; }
    const QStringList& ArquivosDestino() const { return FArquivosDestino; }

    // "linux64" on a 64-bit machine, unless the Firebird root lies in a
    // 32-bit library folder (a 32-bit server needs 32-bit libraries);
    // "linux32" on a 32-bit machine.
    static QString Plataforma(bool maquina64, const QString& dirFirebird);
    QString Plataforma() const;

    QString PastaOrigemUDF() const;
    // The root's UDF folder, in the case of letters the installation uses.
    QString PastaDestinoUDF() const;

    void ListarOrigem();
    void ListarDestino();
    // Drops what the server already holds; a server with FreeAdHocUDF.dll
    // gets no trelmix.dll.
    void FiltrarJaInstalados();

    // The note added after a copy when the server loads no UDF at all:
    // empty when UdfAccess (or its default for the server's version) lets
    // it load them.
    static QString AvisoUdfAccess(const QString& dirFirebird, const QString& pastaDestino);

private:
    void Copiar();

    std::function<QString()> FLocalizar;
    QString FDirFirebird;
    QStringList FArquivos;
    QStringList FArquivosDestino;
};

} // namespace tn::fendral
