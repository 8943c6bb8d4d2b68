#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantList>

// The widgets of other programs on this session as assistive technology meets them, over the
// desktop's accessibility bus (AT-SPI): the keyboard focus as it moves, each focused widget's
// name, and its "press" action. Popups such as a tray menu are no child of their program there,
// so the focus is the way in. The programs must have accessibility on
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 for Qt) and a session bus that can start the accessibility
// bus (tests/support/with-session-bus).
class AccessibleWidgets final : public QObject
{
    Q_OBJECT

public:
    struct Widget
    {
        QString service;
        QDBusObjectPath path;

        bool operator==(const Widget &) const = default;
    };

    // Throws std::runtime_error when the session bus names no accessibility bus.
    AccessibleWidgets();
    ~AccessibleWidgets() override;

    AccessibleWidgets(const AccessibleWidgets &) = delete;
    AccessibleWidgets &operator=(const AccessibleWidgets &) = delete;

    // How many times a widget gained the focus since this object was made, and the last one.
    int focusChanges() const { return m_focusChanges; }

    std::optional<Widget> focused() const { return m_focused; }

    QString name(const Widget &widget);
    // What a screen reader's "press" does; false when the widget has no such action.
    bool press(const Widget &widget);
    // Whether a switch or check box shows itself on, as a screen reader reads it.
    bool checked(const Widget &widget);

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message);

private:
    QDBusMessage call(const Widget &widget,
                      const QString &interface,
                      const QString &method,
                      const QVariantList &arguments = {});

    QString m_connectionName;
    QDBusConnection m_bus;
    int m_focusChanges = 0;
    std::optional<Widget> m_focused;
};
