#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QSize>

class Model;
class QWidget;

// The application's own windows by key: "setup" is the Set-up window, every other key a Settings
// window. A window is made on its first show and kept, hidden, when it is closed, so that the next
// show of its key brings back the same window. What a window shows comes from the content factory
// registered for its kind; until one is registered the window is empty. Main thread only.
class AppWindows
{
public:
    enum class Kind {
        settings,
        setup,
    };

    using ContentFactory = std::function<std::unique_ptr<QWidget>(Model &model)>;

    static constexpr std::string_view setupKey = "setup";
    static constexpr QSize settingsSize{820, 626};
    static constexpr QSize setupSize{820, 536};

    explicit AppWindows(Model &model);
    ~AppWindows();

    AppWindows(const AppWindows &) = delete;
    AppWindows &operator=(const AppWindows &) = delete;

    static Kind kindOf(std::string_view key);

    // For the windows made afterwards.
    void setContent(Kind kind, ContentFactory factory);
    // Makes the window when there is none under the key, then raises and activates it.
    void show(const std::string &key);
    // Hides the window under the key, if there is one; it stays here.
    void close(const std::string &key);
    // Null when no window was made under the key.
    QWidget *window(const std::string &key) const;

private:
    std::unique_ptr<QWidget> make(Kind kind);

    Model &m_model;
    std::map<Kind, ContentFactory> m_contents;
    std::map<std::string, std::unique_ptr<QWidget>, std::less<>> m_windows;
};
