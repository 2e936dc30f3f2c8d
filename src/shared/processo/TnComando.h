#pragma once
// One outside program to run: an argument vector, never a shell line, so a
// path with blanks reaches the tool whole and nothing in it is interpreted.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tn {

struct TnComando {
    // A path, or a bare name found by LocalizarPrograma.
    QString programa;
    QStringList argumentos;
    // Variables added to (or replacing those of) this program's environment;
    // secrets such as ISC_PASSWORD travel here, away from /proc/<pid>/cmdline.
    QList<QPair<QString, QString>> ambiente;
    // Bytes written to the tool's standard input, which is then closed. Empty:
    // the tool reads /dev/null, so a prompt can never hang a hidden run.
    QByteArray entrada;
    // Working folder; empty keeps the caller's.
    QString pasta;
    // Texts that must never be shown: masked wherever they occur in the
    // displayed command line.
    QStringList segredos;
    // What the user is shown instead of the argument vector (for example the
    // login switches a tool receives through its environment); empty: the
    // vector itself. Secrets are masked in either case.
    QString exibicao;

    // The command line as shown to the user, with every secret masked.
    QString TextoExibicao() const;
};

// The mask that replaces a secret in shown texts.
QString MascaraSenha();

// An argument as it would be typed: quoted when empty or holding a blank,
// a tab or a double quote.
QString ArgumentoExibido(const QString& argumento);

} // namespace tn
