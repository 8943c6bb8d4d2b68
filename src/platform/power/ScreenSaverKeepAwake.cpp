/*
 * Inhibits the desktop's screen saver for as long as a hold object lives. hold() sends Inhibit and
 * stores the returned cookie in the object, whose destructor sends that cookie back with
 * UnInhibit. Both calls go over the shared session bus connection and block the caller for no
 * longer than the timeout.
 */
#include "ScreenSaverKeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");
// A desktop that does not answer this quickly holds nothing for us.
constexpr int callTimeoutMs = 2000;

class ScreenSaverHold final : public KeepAwake::Hold
{
public:
    // Takes a cookie that Inhibit has already returned, so an object stands for a granted request.
    explicit ScreenSaverHold(quint32 cookie)
        : m_cookie(cookie)
    {}

    ~ScreenSaverHold() override
    {
        QDBusMessage release =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"));
        release << m_cookie;
        // Waited for, so that the release is delivered before anything else of ours; a desktop
        // gone meanwhile has dropped the hold itself.
        QDBusConnection::sessionBus().call(release, QDBus::Block, callTimeoutMs);
    }

    // A copy would release the same cookie twice.
    ScreenSaverHold(const ScreenSaverHold &) = delete;
    ScreenSaverHold &operator=(const ScreenSaverHold &) = delete;

private:
    quint32 m_cookie;
};

} // namespace

ScreenSaverKeepAwake::ScreenSaverKeepAwake(std::string applicationName)
    : m_applicationName(std::move(applicationName))
{}

std::unique_ptr<KeepAwake::Hold> ScreenSaverKeepAwake::hold(const std::string &reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call << QString::fromStdString(m_applicationName) << QString::fromStdString(reason);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // An error or a timeout comes back as another message type. The argument is tested for
    // conversion too, since value() would otherwise yield 0, which would pass for a cookie.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1
        || !reply.arguments().front().canConvert<quint32>()) {
        return nullptr;
    }
    return std::make_unique<ScreenSaverHold>(reply.arguments().front().value<quint32>());
}
