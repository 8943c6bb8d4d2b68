/*
 * Makes the program's windows and keeps them in a map from key to widget. The first show of a key
 * builds the window and fills it from the factory stored for its kind; later shows find the same
 * widget. setContent must therefore come before the first show, since a factory set afterwards
 * does not reach a window already made.
 */
#include "AppWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "ModelTexts.h"

AppWindows::AppWindows(Model &model)
    : m_model(model)
{}

AppWindows::~AppWindows() = default;

AppWindows::Kind AppWindows::kindOf(std::string_view key)
{
    return key == setupKey ? Kind::setup : Kind::settings;
}

void AppWindows::setContent(Kind kind, ContentFactory factory)
{
    m_contents[kind] = std::move(factory);
}

void AppWindows::show(const std::string &key)
{
    auto found = m_windows.find(key);
    if (found == m_windows.end()) {
        found = m_windows.emplace(key, make(kindOf(key))).first;
    }
    QWidget &window = *found->second;
    window.show();
    window.raise();
    window.activateWindow();
}

void AppWindows::close(const std::string &key)
{
    if (const auto found = m_windows.find(key); found != m_windows.end()) {
        found->second->close();
    }
}

QWidget *AppWindows::window(const std::string &key) const
{
    const auto found = m_windows.find(key);
    return found == m_windows.end() ? nullptr : found->second.get();
}

std::unique_ptr<QWidget> AppWindows::make(Kind kind)
{
    const bool setup = kind == Kind::setup;
    // Titled, closable and minimisable; the fixed size leaves nothing to resize or maximise.
    auto window =
        std::make_unique<QWidget>(nullptr,
                                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                      | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    const std::string_view title = setup ? modeltexts::setupTitle : modeltexts::settingsTitle;
    window->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    // The map owns the window, so Qt must not delete it on close: the map would keep a dangling
    // pointer and delete it again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setFixedSize(setup ? setupSize : settingsSize);

    if (const auto factory = m_contents.find(kind);
        factory != m_contents.end() && factory->second) {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the content a child of the window, which then deletes it, so the
        // unique_ptr has to let go.
        layout->addWidget(factory->second(m_model).release());
    }

    // Centres the window in the area panels leave free. With 1920 by 1040 available from the
    // origin, the 820 by 626 settings window goes to 550, 207. Without a screen its place is left
    // to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}
