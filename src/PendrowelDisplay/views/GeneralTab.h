#pragma once

#include <optional>
#include <string>

#include <QWidget>

class Model;
class Outline;
class SettingsCell;
class Switch;
struct SettingsState;

// The Settings window's General tab: opening at login, the way back to the permissions of
// set-up, and updates (the running version or the release on offer, its note and button, and the
// daily check).
class GeneralTab final : public QWidget
{
    Q_OBJECT

public:
    GeneralTab(Model &model, SettingsState &state, QWidget *parent = nullptr);

    // The version row's title and note as the model stands.
    static std::string versionTitle(const Model &model);
    static std::optional<std::string> updateNote(const Model &model);

    void sync();

private:
    void setOpenAtLogin(bool on);

    Model &m_model;
    SettingsState &m_state;
    Switch *m_openAtLogin;
    SettingsCell *m_version;
    Outline *m_checkNow;
    Outline *m_install;
    Switch *m_autoCheck;
};
