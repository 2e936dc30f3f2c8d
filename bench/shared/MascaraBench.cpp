// Time of the mask matcher on ordinary and hostile masks (many stars against
// a long name grows with mask length times name length, never exponentially),
// and of a recursive file search over the folder given as argument.
#include "shared/arquivo/Arquivos.h"
#include "shared/texto/Mascara.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

using namespace tn;

namespace {
// Returns the mean time of one call in microseconds: 4,000,000 ns over 200 calls is 20 us. The
// loop itself is included, so a very short f needs a high vezes for a steady figure.
template <typename F> double Medir(int vezes, F f) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < vezes; ++i) {
        f();
    }
    return static_cast<double>(t.nsecsElapsed()) / vezes / 1000.0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Being volatile, every assignment must really happen, which keeps the matcher calls from
    // being dropped as unused.
    volatile bool r = false;
    const QString nome = QStringLiteral("BACKUP_MIRVANE_2024_06_11.FDB");
    std::printf("*.fdb vs a file name:          %8.3f us\n",
                Medir(200000, [&] { r = XLike(nome, QStringLiteral("*.fdb"), false); }));
    std::printf("list of 3 masks vs a file name: %8.3f us\n", Medir(200000, [&] {
                    r = XLikeLista(nome, QStringLiteral("*.tmp; *.log;*.fdb"), QLatin1Char(';'),
                                   false);
                }));
    for (int estrelas : {10, 40, 200}) {
        QString mascara;
        // Gives "*a*a...*a*b". The names below hold nothing but 'a', so the final 'b' never
        // matches, and a matcher that backtracks has to try its alternatives before it can say no.
        for (int i = 0; i < estrelas; ++i) {
            mascara += QStringLiteral("*a");
        }
        mascara += QStringLiteral("*b");
        for (int tam : {100, 1000, 10000}) {
            const QString longo(tam, QLatin1Char('a'));
            // The longest name is run 3 times instead of 20 to keep the whole table short.
            std::printf("%3d stars vs %5d chars:       %10.1f us\n", estrelas, tam,
                        Medir(tam >= 10000 ? 3 : 20, [&] { r = XLike(longo, mascara, true); }));
        }
    }
    // The search runs only when a folder is given. It is timed once, so the state of the file
    // system cache shows in the result.
    if (argc > 1) {
        QStringList lista;
        QElapsedTimer t;
        t.start();
        ListarArquivos(QString::fromLocal8Bit(argv[1]), QStringLiteral("*.*"),
                       QStringLiteral("*.tmp;/cache/"), true, lista);
        std::printf("ListarArquivos %s: %lld files in %lld ms\n", argv[1],
                    static_cast<long long>(lista.size()), static_cast<long long>(t.elapsed()));
    }
    // Both branches give 0: r is read here, but a match or mismatch never changes the exit code.
    return r ? 0 : 0;
}
