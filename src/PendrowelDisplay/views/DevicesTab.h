#pragma once

#include <vector>

#include <QWidget>

class Model;
class Outline;
class SettingsCell;
class SettingsGroup;
struct SettingsState;

// The Settings window's Devices tab: this computer, with the unlink button while linked, and the
// cars known through the link. Unlinking asks first, in a modal alert.
class DevicesTab final : public QWidget
{
    Q_OBJECT

public:
    DevicesTab(Model &model, SettingsState &state, QWidget *parent = nullptr);

    void sync();

private:
    void confirmUnlink();

    Model &m_model;
    SettingsState &m_state;
    SettingsCell *m_computer;
    Outline *m_unlink;
    SettingsGroup *m_cars;
    std::vector<std::string> m_shownCars;
    bool m_carsBuilt = false;
};
