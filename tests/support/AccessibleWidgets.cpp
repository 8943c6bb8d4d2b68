#include "AccessibleWidgets.h"

#include <stdexcept>

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>

namespace {

// org.a11y.atspi.Accessible's reference to another accessible: its bus name and path, "(so)".
struct Reference
{
    QString service;
    QDBusObjectPath path;
};

// The parts of an action: name, description, key binding, "(sss)".
struct Action
{
    QString name;
    QString description;
    QString keys;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Reference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const Action &action)
{
    argument.beginStructure();
    argument << action.name << action.description << action.keys;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Action &action)
{
    argument.beginStructure();
    argument >> action.name >> action.description >> action.keys;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Reference)
Q_DECLARE_METATYPE(Action)

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// Bit 25 of the first word of GetState: ATSPI_STATE_SHOWING.
constexpr quint32 showingBit = 1u << 25;
// Widget trees are shallow; a deeper one is a cycle or a bug, not a place to look.
constexpr int maxDepth = 64;

QString busAddress()
{
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"),
                       QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.a11y.Bus"),
                       QDBusConnection::sessionBus());
    const QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        throw std::runtime_error("no accessibility bus on the session bus: "
                                 + address.error().message().toStdString());
    }
    return address.value();
}

} // namespace

AccessibleWidgets::AccessibleWidgets()
    : m_connectionName(QStringLiteral("accessible-widgets"))
    , m_bus(QDBusConnection::connectToBus(busAddress(), m_connectionName))
{
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    qDBusRegisterMetaType<Action>();
    qDBusRegisterMetaType<QList<Action>>();
    if (!m_bus.isConnected()) {
        throw std::runtime_error("the accessibility bus does not answer");
    }
}

AccessibleWidgets::~AccessibleWidgets()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<AccessibleWidgets::Widget> AccessibleWidgets::findShowing(const QString &name)
{
    return search({QStringLiteral("org.a11y.atspi.Registry"),
                   QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))},
                  name,
                  0);
}

QDBusMessage AccessibleWidgets::call(const Widget &widget,
                                     const QString &interface,
                                     const QString &method,
                                     const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(widget.service, widget.path.path(), interface, method);
    message.setArguments(arguments);
    return m_bus.call(message);
}

template<class T>
std::optional<T> AccessibleWidgets::reply(const QDBusMessage &message)
{
    if (message.type() != QDBusMessage::ReplyMessage || message.arguments().isEmpty()) {
        return std::nullopt;
    }
    QVariant value = message.arguments().constFirst();
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<T>(value.value<QDBusArgument>());
    }
    return value.value<T>();
}

std::optional<AccessibleWidgets::Widget>
AccessibleWidgets::search(const Widget &from, const QString &name, int depth)
{
    if (depth > maxDepth) {
        return std::nullopt;
    }
    if (depth > 0) {
        const auto shownName =
            reply<QString>(call(from,
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"),
                                {accessibleInterface, QStringLiteral("Name")}));
        if (shownName == name) {
            const auto state =
                reply<QList<quint32>>(call(from, accessibleInterface, QStringLiteral("GetState")));
            if (state && !state->isEmpty() && (state->constFirst() & showingBit) != 0) {
                return from;
            }
        }
    }
    const auto children =
        reply<QList<Reference>>(call(from, accessibleInterface, QStringLiteral("GetChildren")));
    for (const Reference &child : children.value_or(QList<Reference>{})) {
        if (auto found = search({child.service, child.path}, name, depth + 1)) {
            return found;
        }
    }
    return std::nullopt;
}

bool AccessibleWidgets::press(const Widget &widget)
{
    const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
    const auto actions =
        reply<QList<Action>>(call(widget, actionInterface, QStringLiteral("GetActions")));
    for (qsizetype index = 0; actions && index < actions->size(); ++index) {
        if ((*actions)[index].name == QStringLiteral("Press")) {
            return reply<bool>(call(widget,
                                    actionInterface,
                                    QStringLiteral("DoAction"),
                                    {static_cast<int>(index)}))
                .value_or(false);
        }
    }
    return false;
}

bool AccessibleWidgets::focus(const Widget &widget)
{
    return reply<bool>(call(widget,
                            QStringLiteral("org.a11y.atspi.Component"),
                            QStringLiteral("GrabFocus")))
        .value_or(false);
}
