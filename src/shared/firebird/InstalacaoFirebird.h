#pragma once
// Where the Firebird installation lives on this machine: its root folder
// (firebird.conf, firebird.msg, UDF/), its bin folder and the client library.
// Tests point each of them at a temporary folder with fabricated files.

#include <QString>
#include <QStringList>

namespace tn {

// The file name of the client library the tools must match.
QString NomeClienteFirebird();

// Where the root is looked for, in this order.
struct TnLocaisFirebird {
    QString variavel; // value of $FIREBIRD; empty when unset
    QString pastaOpt = QStringLiteral("/opt/firebird/");
    // Holds one folder per installed version (Debian: /usr/lib/<multiarch>/firebird/).
    QString pastaVersoes;
    // The machine's own places.
    static TnLocaisFirebird DoSistema();
};

// The root found by these rules, with a trailing "/", or the empty text:
// $FIREBIRD when set, else /opt/firebird/ when it exists, else the highest
// version folder under pastaVersoes that holds firebird.conf.
QString LocalizarDiretorioFirebird(const TnLocaisFirebird& locais);

// The Firebird root of this machine (or the one a test set), with a trailing "/".
QString DiretorioFirebird();
// Root + "bin/" when that folder exists, else the folder of gbak on PATH
// (/usr/bin/ on Debian), with a trailing "/"; empty when neither exists.
QString DiretorioBinFirebird();

// The client library as the system's library search finds it: the program's
// folder first, then LD_LIBRARY_PATH, the root's lib/ folder and the
// system's library folders. Empty when it is nowhere.
QString ClienteFirebird();

// A library found the same way, by file name; empty when not found.
QString LocalizarBiblioteca(const QString& nome);

// Test seams; an empty text restores the machine's own answer.
void DefinirDiretorioFirebird(const QString& raiz);
void DefinirDiretorioBinFirebird(const QString& bin);
void DefinirClienteFirebird(const QString& caminho);
// Replaces the system's library folders searched after the program's folder.
void DefinirPastasBibliotecas(const QStringList& pastas);

} // namespace tn
