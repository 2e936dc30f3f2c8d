// A whole run started from the main window (offscreen platform) over a
// large source tree: how long it takes, how long the window's own thread
// ever went without handling its events (a timer asks every 10 ms), and how
// much memory the process holds while the archives are written.
//
//   execucao_bench [GiB of sources, default 5] [small files, default 20000]
//
// Sources: files of 256 MiB, every other one incompressible, the rest text
// that packs well, plus the small files. They and the archives go to
// TN_BENCH_DIR when set, else under the temporary folder.
#include "tornivo/gui/TnDependencias.h"
#include "tornivo/gui/TnfrmBackup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Questions answered No, messages printed: nobody is at the screen.
class DialogosBench : public tn::tornivo::TnDialogos {
public:
    // Returns at once instead of opening a modal box, which would wait forever on an offscreen
    // window. At most 200 characters of the text are printed.
    bool Confirmar(QWidget*, const QString&, const QString& texto) override {
        std::printf("question: %s\n", qPrintable(texto.left(200)));
        return false;
    }
    void Mensagem(QWidget*, const QString&, const QString& texto) override {
        std::printf("message: %s\n", qPrintable(texto.left(200)));
    }
    void Avisar(QWidget*, const QString& texto) override {
        std::printf("warning: %s\n", qPrintable(texto.left(200)));
    }
    void MostrarErro(QWidget*, const QString& texto) override {
        std::printf("error: %s\n", qPrintable(texto.left(200)));
    }
    // An empty path is what Qt's own file dialogs return when the user cancels.
    QString EscolherPasta(QWidget*, const QString&) override { return {}; }
    QString EscolherArquivoGravar(QWidget*, const QString&) override { return {}; }
    QString EscolherArquivoAbrir(QWidget*, const QString&) override { return {}; }
    tn::tornivo::TnResposta PerguntarSimNaoCancelar(QWidget*, const QString&,
                                                    const QString&) override {
        return tn::tornivo::TnResposta::Cancelar;
    }
    bool EditarAgendamento(QWidget*, tn::TnTarefaAgendada&) override { return false; }
    bool ConfirmarHibernacao(QWidget*, int) override { return false; }
};

// Writes exactly the given number of bytes from a pseudo-random sequence, in blocks of 131072
// words of 8 bytes, 1 MiB each. The same seed always gives the same content. Returns false when
// the file cannot be opened or a write falls short, and may then leave a partial file.
bool Gerar(const QString& caminho, qint64 bytes, bool compressivel, quint64 semente) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    std::vector<quint64> bloco(1 << 17);
    // The shifts and XORs below would turn zero into zero forever; setting the lowest bit rules
    // out a zero start.
    quint64 x = semente | 1;
    for (qint64 escrito = 0; escrito < bytes;) {
        // The block is filled anew on each pass, so no content repeats from one MiB to the next.
        // In the compressible case each byte keeps 3 random bits on top of 0x20 and so lies
        // between 0x20 and 0x27: 3 bits of information in 8.
        for (size_t i = 0; i < bloco.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // Text-like: a few letters and digits from a small alphabet.
            bloco[i] = compressivel ? 0x2020202020202020ull | (x & 0x0707070707070707ull) : x;
        }
        // Cuts the last block to what is left: 2.5 MiB are written as 1, 1 and 0.5 MiB.
        const qint64 n = std::min<qint64>(bytes - escrito, qint64(bloco.size() * sizeof(quint64)));
        if (f.write(reinterpret_cast<const char*>(bloco.data()), n) != n) {
            return false;
        }
        escrito += n;
    }
    return true;
}

// Returns the first number after chave in this process's status, in the kernel's unit of kB:
// "VmRSS:    5120 kB" gives 5120. chave must include the colon. The result is -1 when the file
// cannot be opened or has no such line.
qint64 ValorStatus(const char* chave) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (linha.startsWith(chave)) {
            return linha.mid(qstrlen(chave)).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const double gib = argc > 1 ? QByteArray(argv[1]).toDouble() : 5.0;
    const int pequenos = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    // Must come before the QApplication, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString base = qEnvironmentVariable("TN_BENCH_DIR", QDir::tempPath());
    QTemporaryDir pasta(base + QStringLiteral("/tn-execucao-bench-XXXXXX"));
    const QString fontes = pasta.filePath(QStringLiteral("fontes"));
    QDir().mkpath(fontes + QStringLiteral("/grandes"));
    const qint64 grande = qint64(256) * 1024 * 1024;
    const qint64 total = static_cast<qint64>(gib * 1024 * 1024 * 1024);
    qint64 gerado = 0;
    // The last file takes the remainder: 0.6 GiB become files of 256, 256 and 102.4 MiB. Even
    // numbers do not pack, odd ones do, so a single file is always incompressible.
    for (int i = 0; gerado < total; ++i) {
        const qint64 n = std::min(grande, total - gerado);
        if (!Gerar(fontes + QStringLiteral("/grandes/g%1.bin").arg(i), n, i % 2 == 1, i + 7)) {
            std::fprintf(stderr, "cannot write the sources in %s\n", qPrintable(fontes));
            return 2;
        }
        gerado += n;
    }
    for (int i = 0; i < pequenos; ++i) {
        // Puts 500 files in each folder, so that no directory grows huge: file 1234 lands in
        // pequenos/2.
        const QString sub = fontes + QStringLiteral("/pequenos/%1").arg(i / 500);
        QDir().mkpath(sub);
        // Sizes go round from 2000 to 8000 bytes in steps of 1000: number 6 has 8000, number 7 has
        // 2000 again. The addition to gerado below must use the same formula, since the throughput
        // is worked out from it.
        Gerar(sub + QStringLiteral("/p%1.txt").arg(i), 2000 + (i % 7) * 1000, true, i + 1);
        gerado += 2000 + (i % 7) * 1000;
    }
    // The division rounds up to count a shorter last file as well: 5 GiB give 20 files, 0.6 GiB
    // give 3.
    std::printf("sources: %.2f GiB, %d large and %d small files in %s\n",
                double(gerado) / (1024.0 * 1024 * 1024), int((total + grande - 1) / grande),
                pequenos, qPrintable(fontes));

    // Starts from the default steps and replaces two of them, so the rest of the run is the real
    // one.
    tn::tornivo::TnEtapasExecucao etapas = tn::tornivo::TnEtapasExecucao::Padrao();
    // No database takes part: the step returns an empty list of files.
    etapas.BackupFirebird = [](tn::tornivo::TnContextoEtapa&, const tn::tornivo::TnTrabalho&) {
        return QStringList();
    };
    // Does nothing, so that the machine stays up when the run ends.
    etapas.HibernarAoFinalizar = [](const tn::tornivo::TnTrabalho&, tn::tornivo::TnHostExecucao&) {
    };
    tn::tornivo::TnDependencias dependencias;
    dependencias.dialogos = std::make_shared<DialogosBench>();
    dependencias.etapas = etapas;
    tn::tornivo::TnfrmBackup janela(
        {QStringLiteral("tornivo"), pasta.filePath(QStringLiteral("job.tnv"))}, dependencias);
    janela.show();
    janela.FormActivate();
    janela.MemoBackup->setPlainText(fontes + QStringLiteral("/grandes/\n_grandes\n") + fontes +
                                    QStringLiteral("/pequenos/"));
    // The destination lies beside the source folder, not inside it, so the archives being written
    // are never picked up as sources.
    janela.EditDestino->setPlainText(pasta.filePath(QStringLiteral("destino")) + QLatin1Char('/'));
    QDir().mkpath(pasta.filePath(QStringLiteral("destino")));

    // Taken after the window is built and before the click, so the growth from here on belongs to
    // the run.
    const qint64 rssAntes = ValorStatus("VmRSS:");
    qint64 rssMaximo = rssAntes;
    std::vector<qint64> intervalos;
    QElapsedTimer relogio;
    QElapsedTimer desde;
    QTimer tique;
    tique.setInterval(10);
    QObject::connect(&tique, &QTimer::timeout, [&] {
        // restart() returns the time since the previous tick. A thread held up for 300 ms cannot
        // handle the timer, so this shows up as one gap of about 300 instead of 10.
        intervalos.push_back(desde.restart());
        // Sampled only at ticks: a rise and fall within one gap goes unseen here.
        rssMaximo = std::max(rssMaximo, ValorStatus("VmRSS:"));
    });
    // Connected before the click, so that the end of the run cannot be missed; this signal is what
    // makes app.exec() return.
    QObject::connect(&janela, &tn::tornivo::TnfrmBackup::ExecucaoTerminada, &app,
                     &QApplication::quit);
    relogio.start();
    // Started before the timer, so that the first gap has a starting point.
    desde.start();
    tique.start();
    // Goes through the button, as a user would. The event loop below then has to run for the ticks
    // to be delivered.
    janela.ButtonIniciarTornivo->click();
    app.exec();
    const qint64 ms = relogio.elapsed();

    // The percentiles and the maximum, taken from back(), rely on this order.
    std::sort(intervalos.begin(), intervalos.end());
    // Picks the value at p times the count: with 1000 ticks, 0.99 gives index 990. The min keeps p
    // = 1 within the vector, and an empty one gives 0.
    const auto percentil = [&](double p) {
        return intervalos.empty() ? 0
                                  : intervalos[std::min(intervalos.size() - 1,
                                                        size_t(p * double(intervalos.size())))];
    };
    // Counts the bytes of the sources read, not those of the archives written.
    std::printf("run: %.1f s, %.0f MiB/s of sources\n", double(ms) / 1000.0,
                double(gerado) / (1024.0 * 1024) / (double(ms) / 1000.0));
    std::printf("window thread, gap between 10 ms ticks: median %lld ms, p99 %lld ms, max %lld ms "
                "(%zu ticks)\n",
                static_cast<long long>(percentil(0.5)), static_cast<long long>(percentil(0.99)),
                static_cast<long long>(intervalos.empty() ? 0 : intervalos.back()),
                intervalos.size());
    // The values are in kB, hence the division by 1024. VmHWM is the kernel's own peak since the
    // process started, so it also covers the generation of the sources and can exceed the sampled
    // maximum.
    std::printf("memory: RSS %lld MiB before the run, %lld MiB at most during it; peak of the "
                "process %lld MiB\n",
                static_cast<long long>(rssAntes / 1024), static_cast<long long>(rssMaximo / 1024),
                static_cast<long long>(ValorStatus("VmHWM:") / 1024));
    std::printf("status line at the end: %s\n", qPrintable(janela.Label7->text()));
    return 0;
}
