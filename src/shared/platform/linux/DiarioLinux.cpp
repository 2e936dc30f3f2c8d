// libsystemd is loaded when the first message is written, not linked: a
// machine without it (a container, another init) still runs the program
// and falls back to logger.
#include "shared/platform/Diario.h"
#include "shared/processo/ExecutarComando.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/processo/LogProcesso.h"
#include "shared/programa/TnErro.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>

#include <dlfcn.h>
#include <sys/uio.h>

#include <mutex>

namespace tn {

namespace {

using TnSdJournalSendv = int (*)(const struct iovec*, int);

TnSdJournalSendv FuncaoJournal() {
    static std::once_flag uma;
    static TnSdJournalSendv funcao = nullptr;
    std::call_once(uma, [] {
        if (void* biblioteca = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL)) {
            funcao = reinterpret_cast<TnSdJournalSendv>(::dlsym(biblioteca, "sd_journal_sendv"));
        }
    });
    return funcao;
}

bool PeloJournal(const QString& identificador, TnPrioridadeDiario prioridade,
                 const QString& mensagem, const QList<QPair<QString, QString>>& campos) {
    // sd_journal_send says nothing when no journal runs (it drops the
    // message and returns 0), so the journal's socket is looked for first.
    const TnSdJournalSendv enviar = FuncaoJournal();
    if (enviar == nullptr || !QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"))) {
        return false;
    }
    QList<QByteArray> textos{
        "MESSAGE=" + mensagem.toUtf8(),
        "PRIORITY=" + QByteArray::number(static_cast<int>(prioridade)),
        "SYSLOG_IDENTIFIER=" + identificador.toUtf8(),
    };
    for (const auto& c : campos) {
        textos << c.first.toUtf8() + '=' + c.second.toUtf8();
    }
    QList<struct iovec> partes;
    for (QByteArray& t : textos) {
        partes.append({t.data(), static_cast<size_t>(t.size())});
    }
    return enviar(partes.constData(), static_cast<int>(partes.size())) >= 0;
}

} // namespace

bool EscreverDiario(const QString& identificador, TnPrioridadeDiario prioridade,
                    const QString& mensagem, const QList<QPair<QString, QString>>& campos) {
    if (PeloJournal(identificador, prioridade, mensagem, campos)) {
        return true;
    }
    // Neither a journal nor a syslog daemon runs here (a container): no one
    // could ever read the line, which is no failure of the run.
    const bool semSyslog = !QFileInfo::exists(QStringLiteral("/dev/log"));
    const QString logger = LocalizarPrograma(QStringLiteral("logger"));
    if (logger.isEmpty() && semSyslog) {
        return false;
    }
    if (logger.isEmpty()) {
        throw TnErro(QStringLiteral("Diário do sistema: não há journal nem o programa logger."));
    }
    const char* nivel = prioridade == TnPrioridadeDiario::Erro    ? "user.err"
                        : prioridade == TnPrioridadeDiario::Aviso ? "user.warning"
                                                                  : "user.info";
    TnComando comando;
    comando.programa = logger;
    // "--" ends the options: a message that begins with "-" is still the
    // message.
    comando.argumentos = {QStringLiteral("-t"),       identificador,        QStringLiteral("-p"),
                          QString::fromLatin1(nivel), QStringLiteral("--"), mensagem};
    QString saida;
    const int codigo = ExecutarComando(
        comando, [&saida](const QString& linha, bool&) { saida += linha + QLatin1Char(' '); });
    if (codigo != 0 && semSyslog) {
        qCDebug(LogProcesso).noquote() << "sem journal nem syslog:" << saida.trimmed();
        return false;
    }
    if (codigo != 0) {
        throw TnErro(QStringLiteral("Diário do sistema: logger terminou com o código ") +
                     QString::number(codigo) + QStringLiteral(": ") + saida.trimmed());
    }
    return true;
}

} // namespace tn
