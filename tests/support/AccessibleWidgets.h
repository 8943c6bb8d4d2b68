#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantList>

// The widgets of other programs on this session, as assistive technology sees them: found by
// their accessible names over the desktop's accessibility bus (AT-SPI), focused and pressed. The
// programs must have accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 for Qt) and a session
// bus that can start the accessibility bus (tests/support/with-session-bus).
class AccessibleWidgets
{
public:
    struct Widget
    {
        QString service;
        QDBusObjectPath path;
    };

    // Throws std::runtime_error when the session bus names no accessibility bus.
    AccessibleWidgets();
    ~AccessibleWidgets();

    AccessibleWidgets(const AccessibleWidgets &) = delete;
    AccessibleWidgets &operator=(const AccessibleWidgets &) = delete;

    // The first widget called `name` that is showing, in any program, depth first.
    std::optional<Widget> findShowing(const QString &name);
    // What a screen reader's "press" does; false when the widget has no such action.
    bool press(const Widget &widget);
    // Moves the keyboard focus to the widget; false when it refused.
    bool focus(const Widget &widget);

private:
    std::optional<Widget> search(const Widget &from, const QString &name, int depth);
    QDBusMessage call(const Widget &widget,
                      const QString &interface,
                      const QString &method,
                      const QVariantList &arguments = {});
    template<class T>
    static std::optional<T> reply(const QDBusMessage &message);

    QString m_connectionName;
    QDBusConnection m_bus;
};
