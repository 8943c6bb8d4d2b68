#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "TolvoStream/sources/DeviceSource.h"

class Model;
class PictureCard;
class SettingsCell;
class SourceButton;
class SourceList;
class Switch;
class TapWatch;
struct SettingsState;

// The Settings window's Display tab: the picture setting as three cards, then the picture
// source, fitting, sound, touch and staying ready with the lid closed. The sound row shows only
// where the sound layer says a tap could be made: the tab follows its answers while it is on
// screen, and takes one for its first drawing, shown or not.
class DisplayTab final : public QWidget
{
    Q_OBJECT

public:
    DisplayTab(Model &model, SettingsState &state, QWidget *parent = nullptr);
    ~DisplayTab() override;

    // "Extra display" (no id), the present devices in order, and "Not connected" for a chosen
    // device that is not present.
    static std::vector<DeviceSource::Device>
    sourceOptions(const std::string &sourceID, const std::vector<DeviceSource::Device> &devices);

    void sync();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void watchSound();
    void showSound(bool canTap);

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
    std::unique_ptr<TapWatch> m_soundWatch; // while on screen, and until the first answer
    bool m_soundAnswered = false;
};
