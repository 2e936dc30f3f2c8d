/*
 * Marks the start and end of a scheduled run in the job's log, writing through a descriptor that
 * is already open. The constructor checks that the descriptor really is that log, shortens it when
 * it has grown past the limit and writes the start line; Finalizar adds the end line with the exit
 * code.
 */
#include "tornivo/core/inicio/TnRegistroAgendado.h"

#include "shared/tempo/TnRelogio.h"
#include "tornivo/core/inicio/ParametrosTarefa.h"
#include "tornivo/core/inicio/SemTela.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tn::tornivo {

namespace {

QString Agora() {
    return TnRelogio::Agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// write may take only part of the data or be interrupted by a signal, so it loops until nothing is
// left. False means an error or no progress, possibly with part already written.
bool GravarTudo(int fd, const QByteArray& dados) {
    const char* p = dados.constData();
    qsizetype resta = dados.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resta));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

// Keeps the newest half of the log: what a night's run needs is the last
// few runs, and a log that grows every night would fill the disk in time.
void Cortar(int fd, const QString& caminho, qint64 tamanho, qint64 limite) {
    QFile f(caminho);
    // With a limit of 1000 and a log of 1500 bytes, reading starts at 1000 and keeps the last 500.
    // This must come before the truncation, which empties the same file.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(tamanho - limite / 2)) {
        return;
    }
    QByteArray resto = f.read(limite / 2);
    const qsizetype quebra = resto.indexOf('\n');
    // The cut can land inside a line, so everything up to the first line break is dropped; without
    // a break nothing is kept.
    resto = quebra < 0 ? QByteArray() : resto.mid(quebra + 1);
    // The descriptor appends, so after the cut the kept part lands at the
    // start again.
    if (::ftruncate(fd, 0) != 0) {
        return;
    }
    GravarTudo(fd, QStringLiteral("(execuções mais antigas removidas para limitar o tamanho "
                                  "do registro)\n")
                           .toUtf8() +
                       resto);
}

} // namespace

TnRegistroAgendado::TnRegistroAgendado(const QString& arquivoConfiguracao, bool restore,
                                       int descritor, qint64 limite)
    : FDescritor(descritor) {
    const QString log = ArquivoLogTarefa(arquivoConfiguracao);
    struct stat saida {};
    struct stat arquivo {};
    // Equal device and inode numbers prove that the descriptor and the log path are the same file.
    // For a terminal, a pipe or another file it returns before FAtivo is set, so nothing is cut or
    // written here.
    if (::fstat(descritor, &saida) != 0 || !S_ISREG(saida.st_mode) ||
        ::stat(QFile::encodeName(log).constData(), &arquivo) != 0 ||
        saida.st_dev != arquivo.st_dev || saida.st_ino != arquivo.st_ino) {
        return;
    }
    FAtivo = true;
    // A limit of zero or less turns the cutting off.
    if (limite > 0 && saida.st_size > limite) {
        Cortar(descritor, log, saida.st_size, limite);
    }
    // Passing the three texts in one arg call keeps a "%1" inside the file path from being taken
    // as a placeholder.
    Escrever(QStringLiteral("==== %1 Tornivo: início do backup agendado de %2%3")
                 .arg(Agora(), arquivoConfiguracao,
                      restore ? QStringLiteral(" (com restore ao finalizar)") : QString()));
}

void TnRegistroAgendado::Finalizar(int codigo) {
    if (!FAtivo) {
        return;
    }
    QString sentido;
    switch (codigo) {
    case SaidaSucesso:
        sentido = QStringLiteral("backup concluído sem erros");
        break;
    case SaidaComErros:
        sentido = QStringLiteral("backup concluído com erros");
        break;
    // SaidaErro and any code not listed above share this text.
    default:
        sentido = QStringLiteral("backup interrompido por erro");
        break;
    }
    Escrever(QStringLiteral("==== %1 Tornivo: fim, código %2 (%3)")
                 .arg(Agora())
                 .arg(codigo)
                 .arg(sentido));
}

void TnRegistroAgendado::Escrever(const QString& texto) {
    GravarTudo(FDescritor, texto.toUtf8() + '\n');
}

} // namespace tn::tornivo
