#pragma once

#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

#include <QWidget>

#include "SettingsState.h"
#include "core/Timer.h"

class AboutTab;
class ConnectionTab;
class DevicesTab;
class DisplayTab;
class GeneralTab;
class Model;
class SettingsCell;
class SettingsGroup;
class SettingsHeading;
class TabRow;

// The Settings window's content: a sidebar of tabs and the chosen tab's page. While shown, it
// looks for capture devices every two seconds, the first time at once.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds refreshEvery{2};

    explicit SettingsView(Model &model, QWidget *parent = nullptr);
    ~SettingsView() override;

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

    // The window-local tab.
    void setTab(SettingsTab tab);

    // What the window keeps of its own.
    const SettingsState &state() const { return m_state; }

    // The layout pieces every tab is built from.
    static SettingsHeading *heading(const QString &title,
                                    const std::optional<QString> &trailing = std::nullopt);
    static SettingsCell *
    cell(const QString &title, const std::optional<QString> &note, bool last, QWidget *trailing);
    static SettingsGroup *group(std::initializer_list<QWidget *> rows);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Model &m_model;
    SettingsState m_state;
    std::array<TabRow *, allSettingsTabs.size()> m_rows{};
    GeneralTab *m_general;
    DisplayTab *m_display;
    ConnectionTab *m_connection;
    DevicesTab *m_devices;
    AboutTab *m_about;
    Timer m_refresh;
};
