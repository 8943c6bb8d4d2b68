/*
 * Builds the settings page for picture, source, fitting, sound, touch and staying ready, and keeps
 * it in line with the model. Clicks go out to the model's setters, or to the shared settings state
 * for whether the source list is open, and sync() brings the current values back with the widgets'
 * signals blocked. The sound row stays hidden until the sound layer has answered that sound can be
 * taken. That layer is watched while the tab is on screen and asked once for a drawing off screen.
 */
#include "DisplayTab.h"

#include <QMetaObject>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>

#include "Model.h"
#include "PictureCard.h"
#include "SettingsPieces.h"
#include "SettingsState.h"
#include "SourceButton.h"
#include "Switch.h"
#include "platform/audio/SoundTap.h"

namespace {

constexpr int sectionSpacing = 20;

const QString extraDisplay = QStringLiteral("Extra display");

// Read by index alongside allPictureSettings, so the order here must follow that array. The
// constructor's loop runs to the size of allPictureSettings, not of this one, so a setting added
// there needs its note here.
const QString pictureNotes[] = {
    QStringLiteral("Starts at half size and steps up while the connection holds. Recommended."),
    QStringLiteral("Half size. Best for video, dragging windows and weaker signal."),
    QStringLiteral(
        "Full size, the car screen's own pixels. Crispest text. Needs a strong connection."),
};

const QString sourceTitle = QStringLiteral("Source");
// Shown while the model's source id is empty; sync() puts sourceDeviceNote in its place for any
// other id.
const QString sourceDisplayNote = QStringLiteral(
    "The extra display for your Mac. To send a games console or a camera instead, plug in an "
    "HDMI capture adapter and choose it here.");
const QString sourceDeviceNote = QStringLiteral(
    "Sends this device's picture in place of the extra display, and its sound when Sound in the "
    "car is on. macOS asks for Camera access the first time; your Mac's own camera is never used. "
    "Starts with the next session.");
const QString fitTitle = QStringLiteral("Fit the display to the car's screen");
const QString fitNote =
    QStringLiteral("Matches the shape of the browser so there are no bars around the picture.");
const QString soundTitle = QStringLiteral("Sound in the car");
const QString soundDisplayNote = QStringLiteral(
    "Plays what your Mac plays through the car's speakers, and keeps the Mac quiet, while Display "
    "runs. Starts with the next session.");
const QString soundDeviceNote = QStringLiteral(
    "Plays the capture device's sound through the car's speakers. macOS asks for Microphone "
    "access the first time. Starts with the next session.");
const QString touchTitle = QStringLiteral("Touch from the car's screen");
// Takes the place of touchNote while the model reports touch as refused.
const QString touchRefusedNote =
    QStringLiteral("Allow Pendrowel Display to control the pointer in System Settings first.");
const QString touchNote =
    QStringLiteral("Tap, drag and two-finger scroll, inside the extra display only.");
const QString stayReadyTitle = QStringLiteral("Stay ready with the lid closed");
const QString stayReadyNote =
    QStringLiteral("On power, start Display from your iPhone without opening the Mac.");
const QString stayReadyDeafNote = QStringLiteral("Link again from your iPhone to use this.");

// Both widgets are made without a parent. The column's layout takes over the heading and the card,
// and the caller must put the column in a layout of its own, which then gives it an owner.
QWidget *section(const QString &title, SettingsGroup *card)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new SettingsHeading(title, std::nullopt));
    layout->addWidget(card);
    return column;
}

} // namespace

DisplayTab::DisplayTab(Model &model, SettingsState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    auto *pictures = new SettingsGroup({});
    for (std::size_t index = 0; index < allPictureSettings.size(); ++index) {
        const PictureSetting picture = allPictureSettings[index];
        // The last argument is true for the final card only: with three settings, index 2 gives 2
        // + 1 == 3.
        auto *card =
            new PictureCard(picture, pictureNotes[index], index + 1 == allPictureSettings.size());
        connect(card, &QAbstractButton::clicked, this, [this, picture] {
            m_model.setPicture(picture);
        });
        m_cards.push_back(card);
        pictures->add(card);
    }

    m_sourceButton = new SourceButton;
    connect(m_sourceButton, &QAbstractButton::clicked, this, [this] {
        // The click only flips the flag and announces it; opening and closing the list is left to
        // sync().
        m_state.choosingSource = !m_state.choosingSource;
        m_state.changed();
    });
    m_sourceList = new SourceList(
        *m_sourceButton,
        [this](const std::string &id) {
            // Cleared before the id is set, because setSourceID() announces a change itself, and a
            // sync() run from there would still find the list marked as open.
            m_state.choosingSource = false;
            m_model.setSourceID(id);
            m_state.changed();
        },
        [this] {
            // With the flag already down nothing is announced, so a list closed from sync() cannot
            // set off another round of changes through here.
            if (m_state.choosingSource) {
                m_state.choosingSource = false;
                m_state.changed();
            }
        });
    m_source = new SettingsCell(sourceTitle, sourceDisplayNote, false, m_sourceButton, {});

    m_fit =
        new Switch(fitTitle, model.matchWindow(), [this](bool on) { m_model.setMatchWindow(on); });
    m_soundSwitch =
        new Switch(soundTitle, model.sound(), [this](bool on) { m_model.setSound(on); });
    m_sound = new SettingsCell(soundTitle, soundDisplayNote, false, m_soundSwitch, {});
    m_touchSwitch = new Switch(touchTitle, model.acceptTouch(), [this](bool on) {
        m_model.setAcceptTouch(on);
    });
    m_touch = new SettingsCell(touchTitle, touchNote, false, m_touchSwitch, {});
    m_stayReadySwitch = new Switch(stayReadyTitle, model.stayReady(), [this](bool on) {
        m_model.setStayReady(on);
    });
    m_stayReady = new SettingsCell(stayReadyTitle, stayReadyNote, true, m_stayReadySwitch, {});

    auto *car = new SettingsGroup({m_source,
                                   new SettingsCell(fitTitle, fitNote, false, m_fit, {}),
                                   m_sound,
                                   m_touch,
                                   m_stayReady});
    // Until the sound layer answers.
    m_sound->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(section(QStringLiteral("Picture"), pictures));
    layout->addWidget(section(QStringLiteral("On the car's screen"), car));
}

DisplayTab::~DisplayTab() = default;

void DisplayTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window returns, and
    // leave the watch alone. The second test keeps a watch that sync() has already begun from
    // being replaced.
    if (!event->spontaneous() && !m_soundWatch) {
        watchSound();
    }
}

void DisplayTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // The next show starts a new watch. Once an answer has come, m_soundAnswered keeps sync()
        // from starting one for a hidden tab.
        m_soundWatch.reset();
    }
}

// The callback may run before watchTapPossible() has returned, when m_soundWatch is not yet
// assigned. A reset in showSound() then has no effect on the new watch, which is why the test is
// made again at the end, after the assignment.
void DisplayTab::watchSound()
{
    m_soundWatch = m_model.services().systemSound.watchTapPossible([this](bool canTap) {
        // An answer from the sound layer's own thread waits for the main thread; the watch ends
        // before this tab does, and the tab's pending calls go with it.
        if (QThread::currentThread() == thread()) {
            showSound(canTap);
        } else {
            QMetaObject::invokeMethod(
                this,
                [this, canTap] { showSound(canTap); },
                Qt::QueuedConnection);
        }
    });
    // A layer that answered at once, for a drawing off screen, has nothing more to say here.
    if (m_soundAnswered && !isVisible()) {
        m_soundWatch.reset();
    }
}

void DisplayTab::showSound(bool canTap)
{
    // Set for a "no" as well: it records that an answer came, not that sound can be taken.
    m_soundAnswered = true;
    m_sound->setVisible(canTap);
    // Off screen, one answer was all the drawing needed.
    if (!isVisible()) {
        m_soundWatch.reset();
    }
}

// With devices A and B present and C chosen, the list is the extra display, A, B, then C as "Not
// connected". With A chosen, or no id, it is the extra display, A, B. The chosen id is therefore
// in the list whatever is plugged in.
std::vector<DeviceSource::Device>
DisplayTab::sourceOptions(const std::string &sourceID,
                          const std::vector<DeviceSource::Device> &devices)
{
    std::vector<DeviceSource::Device> options{{"", extraDisplay.toStdString()}};
    options.insert(options.end(), devices.begin(), devices.end());
    const bool present = std::any_of(devices.begin(), devices.end(), [&](const auto &device) {
        return device.id == sourceID;
    });
    // An empty id means the extra display, which already heads the list, so it never counts as a
    // missing device.
    if (!sourceID.empty() && !present) {
        options.push_back({sourceID, "Not connected"});
    }
    return options;
}

// Writes every row from the model, whichever value changed, so callers need not say what is new.
void DisplayTab::sync()
{
    for (PictureCard *card : m_cards) {
        const QSignalBlocker blocker(card);
        card->setChecked(card->picture() == m_model.picture());
        card->update();
    }

    const std::string &sourceID = m_model.sourceID();
    const bool device = !sourceID.empty();
    const auto options = sourceOptions(sourceID, m_model.captureDevices());
    // sourceOptions() includes the chosen id in each case, so the search finds it and extraDisplay
    // is only a fallback. For a device that was unplugged the button reads "Not connected".
    const auto chosen = std::find_if(options.begin(), options.end(), [&](const auto &option) {
        return option.id == sourceID;
    });
    m_sourceButton->setSourceName(chosen != options.end() ? QString::fromStdString(chosen->name)
                                                          : extraDisplay);
    m_source->setNote(device ? sourceDeviceNote : sourceDisplayNote);
    m_sourceList->setOptions(options, sourceID);

    // This blocker and those below last to the end of the function. A signal from a switch being
    // set here would pass for the owner's own change, and the model's setters announce changed()
    // even for an equal value, which could lead straight back to sync().
    const QSignalBlocker fitBlocker(m_fit);
    m_fit->setOn(m_model.matchWindow());

    // Asked once for the first drawing, which may come before the tab is on screen.
    if (!m_soundAnswered && !m_soundWatch) {
        watchSound();
    }
    m_sound->setNote(device ? soundDeviceNote : soundDisplayNote);
    const QSignalBlocker soundBlocker(m_soundSwitch);
    m_soundSwitch->setOn(m_model.sound());

    m_touch->setNote(m_model.touchRefused() ? touchRefusedNote : touchNote);
    const QSignalBlocker touchBlocker(m_touchSwitch);
    m_touchSwitch->setOn(m_model.acceptTouch());

    m_stayReady->setNote(m_model.canHear() ? stayReadyNote : stayReadyDeafNote);
    const QSignalBlocker stayReadyBlocker(m_stayReadySwitch);
    m_stayReadySwitch->setOn(m_model.stayReady());
    // Without a channel to hear on, the switch cannot be used but still shows the stored choice.
    m_stayReadySwitch->setEnabled(m_model.canHear());

    // Last: opening places the list under the button as it now stands.
    m_sourceList->setOpen(m_state.choosingSource && isVisible());
}
