// Power on Linux: systemd-logind over D-Bus. CanHibernate and CanSuspend say
// what the system allows; only "yes" counts, since "challenge" would need a
// password that nobody at a night's run can type. Hibernate and Suspend are
// asked with interactive false, so no prompt ever appears; a refusal is an
// error reply, and error replies are dropped.

#include "shared/platform/Energia.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <atomic>
#include <mutex>
#include <optional>

namespace tn {

namespace {

const QString ServicoLogin = QStringLiteral("org.freedesktop.login1");
const QString CaminhoLogin = QStringLiteral("/org/freedesktop/login1");
const QString InterfaceLogin = QStringLiteral("org.freedesktop.login1.Manager");
// logind answers at once; a bus that hangs must not hold the run for long.
constexpr int EsperaMs = 15000;

std::mutex gTrava;
QString gEndereco;
bool gHibernarPermitido = false;
bool gSuspenderPermitido = false;
std::atomic<int> gConexoes{0};

// What the system says of one kind of sleep; nothing when it cannot say.
std::optional<bool> Permitido(QDBusConnection& conexao, const QString& metodo) {
    const QDBusMessage resposta = conexao.call(
        QDBusMessage::createMethodCall(ServicoLogin, CaminhoLogin, InterfaceLogin, metodo),
        QDBus::Block, EsperaMs);
    if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().size() != 1) {
        return std::nullopt;
    }
    return resposta.arguments().constFirst().toString() == QLatin1String("yes");
}

void Pedir(QDBusConnection& conexao, const QString& metodo) {
    QDBusMessage pedido =
        QDBusMessage::createMethodCall(ServicoLogin, CaminhoLogin, InterfaceLogin, metodo);
    pedido << false; // interactive: never prompt for rights
    conexao.call(pedido, QDBus::Block, EsperaMs);
}

} // namespace

void DefinirBarramentoEnergia(const QString& endereco) {
    std::lock_guard<std::mutex> l(gTrava);
    gEndereco = endereco;
}

void Hibernar(bool suspender) {
    QString endereco;
    {
        std::lock_guard<std::mutex> l(gTrava);
        endereco = gEndereco;
    }
    // A connection of our own, closed afterwards: the run may call from its
    // own thread, and nothing of it should outlive the request.
    const QString nome = QStringLiteral("tn-energia-%1").arg(++gConexoes);
    {
        QDBusConnection conexao =
            endereco.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, nome)
                               : QDBusConnection::connectToBus(endereco, nome);
        if (conexao.isConnected()) {
            const std::optional<bool> hibernar = Permitido(conexao, QStringLiteral("CanHibernate"));
            const std::optional<bool> suspensao = Permitido(conexao, QStringLiteral("CanSuspend"));
            bool podeHibernar = false;
            bool podeSuspender = false;
            {
                std::lock_guard<std::mutex> l(gTrava);
                if (hibernar) {
                    gHibernarPermitido = *hibernar;
                }
                if (suspensao) {
                    gSuspenderPermitido = *suspensao;
                }
                podeHibernar = gHibernarPermitido;
                podeSuspender = gSuspenderPermitido;
            }
            if (!suspender && podeHibernar) {
                Pedir(conexao, QStringLiteral("Hibernate"));
            } else if (suspender && podeSuspender) {
                Pedir(conexao, QStringLiteral("Suspend"));
            }
        }
    }
    QDBusConnection::disconnectFromBus(nome);
}

} // namespace tn
