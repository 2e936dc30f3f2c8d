#include "shared/platform/NotificacaoDesktop.h"
#include "shared/programa/TnErro.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace tn {

namespace {

const char* const kServico = "org.freedesktop.Notifications";
std::atomic<int> gConexoes{0};

} // namespace

bool NotificarDesktop(const QString& aplicativo, const QString& titulo, const QString& texto) {
    // A connection of its own, from the address as it is now: the run may
    // be a thread of a program whose own bus connection is elsewhere.
    const QString endereco = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (endereco.isEmpty()) {
        return false;
    }
    const QString nome = QStringLiteral("tornivo-notificacao-%1").arg(gConexoes.fetch_add(1));
    bool entregue = false;
    QString falha;
    {
        QDBusConnection barramento = QDBusConnection::connectToBus(endereco, nome);
        if (barramento.isConnected() && barramento.interface() != nullptr &&
            barramento.interface()->isServiceRegistered(QString::fromLatin1(kServico)).value()) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                QString::fromLatin1(kServico), QStringLiteral("/org/freedesktop/Notifications"),
                QString::fromLatin1(kServico), QStringLiteral("Notify"));
            // Critical urgency: a failed backup stays until it is seen.
            m << aplicativo << 0u << QString() << titulo << texto << QStringList()
              << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)}} << -1;
            const QDBusMessage resposta = barramento.call(m, QDBus::Block, 10000);
            if (resposta.type() == QDBusMessage::ErrorMessage) {
                falha = resposta.errorMessage();
            } else {
                entregue = true;
            }
        }
    }
    QDBusConnection::disconnectFromBus(nome);
    if (!falha.isEmpty()) {
        throw TnErro(QStringLiteral("Notificação na área de trabalho: ") + falha);
    }
    return entregue;
}

} // namespace tn
