#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "TolvoStream/DeviceSource.h"

class Model;
class PictureCard;
class SettingsCell;
class SourceButton;
class SourceList;
class Switch;
struct SettingsState;

// The Settings window's Display tab: the picture setting as three cards, then the picture
// source, fitting, sound, touch and staying ready with the lid closed.
class DisplayTab final : public QWidget
{
    Q_OBJECT

public:
    DisplayTab(Model &model, SettingsState &state, QWidget *parent = nullptr);

    // "Extra display" (no id), the present devices in order, and "Not connected" for a chosen
    // device that is not present.
    static std::vector<DeviceSource::Device>
    sourceOptions(const std::string &sourceID, const std::vector<DeviceSource::Device> &devices);

    void sync();

private:
    Model &m_model;
    SettingsState &m_state;
    std::vector<PictureCard *> m_cards;
    SettingsCell *m_source;
    SourceButton *m_sourceButton;
    SourceList *m_sourceList;
    Switch *m_fit;
    SettingsCell *m_sound;
    Switch *m_soundSwitch;
    SettingsCell *m_touch;
    Switch *m_touchSwitch;
    SettingsCell *m_stayReady;
    Switch *m_stayReadySwitch;
    bool m_soundAsked = false;
    bool m_canTap = false; // the sound layer's last answer
};
