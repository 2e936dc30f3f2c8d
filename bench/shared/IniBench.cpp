// Load and save times of the INI store as the file grows, to show that they
// stay linear (equal time per section at every size), and the cost of the
// hostile shapes: one 10 MB line, binary garbage.
#include "shared/ini/Cripto.h"
#include "shared/ini/TnIniFile.h"
#include "shared/tempo/DataHora.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>

using tn::TnIniFile;

namespace {

// Builds the input through the store itself, so the load is measured on the very format that
// ToBytes writes. Each section, fb_0, fb_1 and so on, gets the same five keys.
QByteArray ArquivoCom(int secoes) {
    TnIniFile ini;
    for (int i = 0; i < secoes; ++i) {
        const QString s = QStringLiteral("fb_%1").arg(i);
        ini.Gravar(s, QStringLiteral("EditServidor"), QStringLiteral("Servidor"));
        ini.Gravar(s, QStringLiteral("EditPorta"), QStringLiteral("3050"));
        ini.Gravar(s, QStringLiteral("EditBase"), QStringLiteral("/dados/base%1.fdb").arg(i));
        ini.Gravar(s, QStringLiteral("EditUser"), QStringLiteral("SYSDBA"));
        ini.Gravar(s, QStringLiteral("EditSenha"), QStringLiteral("I4c2FD6A/xEU"));
    }
    return ini.ToBytes();
}

// Times three steps on one store, so the save covers only the sections left after the erasing,
// while the printed section count is the one from before it. ns/byte refers to the load alone;
// qMax keeps an empty input from dividing by zero.
void Medir(const char* nome, const QByteArray& bytes) {
    QElapsedTimer t;
    t.start();
    TnIniFile ini;
    ini.FromBytes(bytes);
    const double carga = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // Erase every other section, the way a save drops old database rows.
    const QStringList secoes = ini.Secoes();
    // The names were taken before the first removal, so the indexes stay valid while the store
    // shrinks. With 5 sections, numbers 0, 2 and 4 go.
    for (int i = 0; i < secoes.size(); i += 2) {
        ini.ApagarSecao(secoes[i]);
    }
    const double apagar = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    const QByteArray saida = ini.ToBytes();
    const double gravar = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-22s %10lld bytes %7lld sections  load %8.2f ms  erase half %7.2f ms  save %8.2f "
                "ms  (%.1f ns/byte)\n",
                nome, static_cast<long long>(bytes.size()), static_cast<long long>(secoes.size()),
                carga, apagar, gravar, carga * 1e6 / double(qMax<qsizetype>(bytes.size(), 1)));
}

} // namespace

int main() {
    // Each size is ten times the one before, so a linear load shows about the same ns/byte in all
    // three rows.
    for (const int n : {1000, 10000, 100000}) {
        const QByteArray b = ArquivoCom(n);
        Medir(qPrintable(QStringLiteral("%1 sections").arg(n)), b);
    }
    Medir("one 10 MB line", QByteArray("[s]\r\nk=") + QByteArray(10 * 1024 * 1024, 'x') + "\r\n");
    // The fixed seed gives the same garbage on every run, so times can be compared between runs.
    std::mt19937 g(1);
    QByteArray lixo(10 * 1024 * 1024, '\0');
    for (auto& c : lixo) {
        const unsigned r = g();
        // About one byte in eight becomes one of the four INI characters, the others take bits 16
        // to 23. For r = 0x100 the low three bits are 0 and bits 8 and 9 give 1, hence ']'.
        c = (r & 7) == 0 ? "[]=\n"[(r >> 8) & 3] : static_cast<char>(r >> 16);
    }
    Medir("10 MB garbage", lixo);

    QElapsedTimer t;
    t.start();
    const QDateTime agora = QDateTime::currentDateTime();
    // Summed and printed so that the results are used and the calls cannot be optimized away.
    int total = 0;
    for (int i = 0; i < 100000; ++i) {
        total +=
            int(tn::FormatarDataHora(QStringLiteral("yyyy-mm-dd_hh-nn-ss dddd"), agora).size());
    }
    // Nanoseconds over 100000 calls, then over 1000 for microseconds, make the 1e8; the 10000
    // pairs below need 1e7.
    std::printf("FormatarDataHora       %.2f us per call (%d)\n", double(t.nsecsElapsed()) / 1e8,
                total);
    t.restart();
    for (int i = 0; i < 10000; ++i) {
        total += int(tn::Descriptografar(tn::Criptografar("plumtrove-senha")).size());
    }
    std::printf("Criptografar+Descript. %.2f us per pair (%d)\n", double(t.nsecsElapsed()) / 1e7,
                total);
    return 0;
}
