/*
 * Reads and presses widgets of running programs over the AT-SPI accessibility bus. The constructor
 * asks the session bus for that bus's address, connects to it and subscribes to focus changes,
 * which stateChanged then records as they arrive. The queries go through call, which blocks for
 * the reply, and replied, which unpacks it. A failed setup throws, while a failed query later on
 * just gives an empty name or false.
 */
#include "AccessibleWidgets.h"

#include <stdexcept>

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>

namespace {

// The parts of an action: name, description, key binding, "(sss)".
struct Action
{
    QString name;
    QString description;
    QString keys;
};

// Three strings inside one structure, in this order, make up the "(sss)" signature; the reading
// operator below must keep to the same order.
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

// Has to stand at global scope, because the macro specializes a Qt template there, and before the
// type is registered in the constructor.
Q_DECLARE_METATYPE(Action)

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
// The bit of the first word of a widget's states that says it is checked.
constexpr uint checkedState = 1u << 4;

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

// The first argument of a reply, unwrapped from a variant; none for an error.
template<class T>
std::optional<T> replied(const QDBusMessage &message)
{
    // A reply without arguments counts as no value, just like an error.
    if (message.type() != QDBusMessage::ReplyMessage || message.arguments().isEmpty()) {
        return std::nullopt;
    }
    QVariant value = message.arguments().constFirst();
    // Properties.Get wraps its result in a variant, while direct method replies such as that of
    // GetActions do not, so both shapes end up alike here.
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    // Structures and lists Qt has no ready type for arrive still marshalled, and qdbus_cast runs
    // the stream operators over them. Plain strings and Booleans skip this step.
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<T>(value.value<QDBusArgument>());
    }
    // A value that does not convert gives a default T, not an empty optional.
    return value.value<T>();
}

} // namespace

AccessibleWidgets::AccessibleWidgets()
    : m_connectionName(QStringLiteral("accessible-widgets"))
    , m_bus(QDBusConnection::connectToBus(busAddress(), m_connectionName))
{
    // Both the structure and its list need registering before the first GetActions reply is
    // unpacked.
    qDBusRegisterMetaType<Action>();
    qDBusRegisterMetaType<QList<Action>>();
    if (!m_bus.isConnected()) {
        throw std::runtime_error("the accessibility bus does not answer");
    }
    // Programs tell of focus changes only once someone listens for them.
    m_bus.connect(QString(),
                  QString(),
                  QStringLiteral("org.a11y.atspi.Event.Object"),
                  QStringLiteral("StateChanged"),
                  this,
                  SLOT(stateChanged(QDBusMessage)));
    QDBusMessage listen = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                         QStringLiteral("/org/a11y/atspi/registry"),
                                                         QStringLiteral("org.a11y.atspi.Registry"),
                                                         QStringLiteral("RegisterEvent"));
    listen.setArguments({QStringLiteral("object:state-changed:focused")});
    // The signal is connected before the registry is told, so changes sent as soon as it accepts
    // the listener are not missed.
    if (m_bus.call(listen).type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error("the accessibility registry takes no listener");
    }
}

AccessibleWidgets::~AccessibleWidgets()
{
    // Qt keeps a named connection until it is dropped by name. As the name is fixed, two of these
    // objects alive at once would share one connection, and the first to go would end it for both.
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void AccessibleWidgets::stateChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // (state, gained, 0, any data, …): only the widget that gained the focus counts.
    if (arguments.size() >= 2 && arguments[0].toString() == QStringLiteral("focused")
        && arguments[1].toInt() == 1) {
        // The sender's bus name and object path are enough to call the widget back later. Loss of
        // focus is ignored, so this keeps the last widget that gained it.
        m_focused = Widget{message.service(), QDBusObjectPath(message.path())};
        ++m_focusChanges;
    }
}

QDBusMessage AccessibleWidgets::call(const Widget &widget,
                                     const QString &interface,
                                     const QString &method,
                                     const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(widget.service, widget.path.path(), interface, method);
    message.setArguments(arguments);
    // Blocks without running the event loop, so focus changes that arrive meanwhile are handled
    // only once the loop runs again. Errors come back as a message, not as an exception.
    return m_bus.call(message);
}

QString AccessibleWidgets::name(const Widget &widget)
{
    return replied<QString>(call(widget,
                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("Get"),
                                 {accessibleInterface, QStringLiteral("Name")}))
        .value_or(QString());
}

bool AccessibleWidgets::press(const Widget &widget)
{
    const auto actions =
        replied<QList<Action>>(call(widget, actionInterface, QStringLiteral("GetActions")));
    for (qsizetype index = 0; actions && index < actions->size(); ++index) {
        if ((*actions)[index].name == QStringLiteral("Press")) {
            // DoAction takes the position in the GetActions list: with "SetFocus" and "Press" in
            // that order it is called with 1. The cast makes the argument a 32-bit integer on the
            // bus, where qsizetype would usually go out as 64-bit. The result is the program's own
            // answer.
            return replied<bool>(call(widget,
                                      actionInterface,
                                      QStringLiteral("DoAction"),
                                      {static_cast<int>(index)}))
                .value_or(false);
        }
    }
    return false;
}

bool AccessibleWidgets::checked(const Widget &widget)
{
    const auto states =
        replied<QList<uint>>(call(widget, accessibleInterface, QStringLiteral("GetState")));
    // Emptiness is tested before the first word is read. The mask is 16, so a first word of 18 (16
    // + 2) counts as checked and 2 does not.
    return states && !states->isEmpty() && (states->constFirst() & checkedState) != 0;
}
