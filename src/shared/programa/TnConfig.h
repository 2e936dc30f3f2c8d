#pragma once
// Switches an administrator turns on by placing an empty marker file: the
// backup run pauses before a restore while "MirvaneBakcup.pausado" exists.
// Answers are cached for 20 s so a run that asks often does not hit the disk;
// a marker created or removed is noticed at the latest 20 s later.

#include <QHash>
#include <QString>

#include <cstdint>
#include <mutex>

namespace tn {

class TnConfig {
public:
    // The program's shared instance, created on first use.
    static TnConfig& Instancia();

    // Folder of the marker files, with a trailing "/": the program's folder,
    // or, on a terminal-server installation, the user's own "Mirvane/" folder
    // beside their documents folder (it is not created).
    QString DirUsu();

    // True when the marker "tsplus" is beside the program.
    bool EhTSPlus();

    // True when the marker nome exists in DirUsu(). With desligar, a marker
    // found on disk is deleted after the test (the answer is still true).
    bool Ligado(const QString& nome, bool desligar = false);

private:
    struct Entrada {
        bool Resultado;
        std::int64_t Tempo;
    };
    bool Consultar(const QString& nome, const QString& caminho, bool desligar);

    std::mutex FTrava;
    QHash<QString, Entrada> FCache;
};

} // namespace tn
