/*
 * Lets the user choose the picture, the source and four switches for the car's screen. Controls
 * write to the model at once, and sync draws them again from the model. Whether the source list is
 * open is kept in the shared settings state: clicks and choices change the flag and announce it,
 * and sync opens or closes the list to match. The sound row stays hidden until a watch on the
 * sound layer reports that tapping is possible; the watch is started by sync or by showing the tab
 * and ended by hiding it.
 */
#include "DisplayTab.h"

#include <QMetaObject>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "PictureCard.h"
#include "SettingsPieces.h"
#include "SettingsState.h"
#include "SettingsTexts.h"
#include "SourceButton.h"
#include "platform/audio/SoundTap.h"

namespace {

constexpr int displayTabSectionSpacing = 20;

// In the order of allPictureSettings.
constexpr std::string_view pictureNotes[] = {
    settingsTexts::automaticNote,
    settingsTexts::smoothNote,
    settingsTexts::sharpNote,
};

// Puts a heading above a card without margins; the caller's layout becomes the owner of the
// result.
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
    // One index reads both the settings and their notes, so a new picture setting needs a note at
    // the same place.
    for (std::size_t index = 0; index < allPictureSettings.size(); ++index) {
        const PictureSetting picture = allPictureSettings[index];
        auto *card = new PictureCard(picture,
                                     qText(pictureNotes[index]),
                                     index + 1 == allPictureSettings.size());
        // The setting is captured by value, as the loop variable is gone by the time of a click.
        connect(card, &QAbstractButton::clicked, this, [this, picture] {
            m_model.setPicture(picture);
        });
        m_cards.push_back(card);
        pictures->add(card);
    }

    m_sourceButton = new SourceButton;
    // Only flips the flag and announces it; the list itself is opened or closed in sync.
    connect(m_sourceButton, &QAbstractButton::clicked, this, [this] {
        m_state.choosingSource = !m_state.choosingSource;
        m_state.changed();
    });
    m_sourceList = new SourceList(
        *m_sourceButton,
        [this](const std::string &id) {
            // The flag is cleared before the source is set, so a sync set off by the model already
            // finds the list closed.
            m_state.choosingSource = false;
            m_model.setSourceID(id);
            m_state.changed();
        },
        [this] {
            // Announces a close only if the flag still says open. When the list closes because the
            // flag was already cleared, nothing is announced a second time.
            if (m_state.choosingSource) {
                m_state.choosingSource = false;
                m_state.changed();
            }
        });
    m_source = new SettingsCell(qText(settingsTexts::source),
                                qText(settingsTexts::sourceDisplayNote),
                                false,
                                m_sourceButton,
                                {});

    // This switch and those below start from the model's values and write each turn straight back
    // to it.
    m_fit = new Switch(qText(settingsTexts::fit), model.matchWindow(), [this](bool on) {
        m_model.setMatchWindow(on);
    });
    m_soundSwitch = new Switch(qText(settingsTexts::sound), model.sound(), [this](bool on) {
        m_model.setSound(on);
    });
    m_sound = new SettingsCell(qText(settingsTexts::sound),
                               qText(settingsTexts::soundDisplayNote),
                               false,
                               m_soundSwitch,
                               {});
    m_touchSwitch = new Switch(qText(modeltexts::touch), model.acceptTouch(), [this](bool on) {
        m_model.setAcceptTouch(on);
    });
    m_touch = new SettingsCell(qText(modeltexts::touch),
                               qText(settingsTexts::touchNote),
                               false,
                               m_touchSwitch,
                               {});
    m_stayReadySwitch = new Switch(qText(modeltexts::stayReady),
                                   model.stayReady(),
                                   [this](bool on) { m_model.setStayReady(on); });
    m_stayReady = new SettingsCell(qText(modeltexts::stayReady),
                                   qText(settingsTexts::stayReadyNote),
                                   true,
                                   m_stayReadySwitch,
                                   {});

    // The order here is the order on screen. The stay-ready cell comes last and is the one created
    // with the flag for the last row.
    auto *car = new SettingsGroup({m_source,
                                   new SettingsCell(qText(settingsTexts::fit),
                                                    qText(settingsTexts::fitNote),
                                                    false,
                                                    m_fit,
                                                    {}),
                                   m_sound,
                                   m_touch,
                                   m_stayReady});
    // Until the sound layer answers.
    m_sound->setVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(displayTabSectionSpacing);
    layout->addWidget(section(qText(settingsTexts::picture), pictures));
    layout->addWidget(section(qText(settingsTexts::onCarScreen), car));
}

DisplayTab::~DisplayTab() = default;

// Spontaneous events come from the window system, for instance when a minimised window is
// restored, and leave the watch as it is. A watch that sync has already started is kept rather
// than replaced.
void DisplayTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_soundWatch) {
        watchSound();
    }
}

// Ends the watch when the program hides the tab; the next show starts a new one. The note that an
// answer has come is kept, so sync does not start a watch again while the tab is hidden.
void DisplayTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_soundWatch.reset();
    }
}

void DisplayTab::watchSound()
{
    // The layer may answer inside this very call, before the returned watch has been stored.
    // showSound then has nothing to reset yet, which is why the same test is made again after the
    // assignment.
    m_soundWatch = m_model.services().systemSound.watchTapPossible([this](bool canTap) {
        // An answer from the sound layer's own thread waits for the main thread; the watch ends
        // before this tab does, and the tab's pending calls go with it.
        if (QThread::currentThread() == thread()) {
            // Widgets may be touched only on their own thread, so only an answer that arrives
            // there is shown directly; others are queued with a copy of the value.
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

// May run many times while the tab is shown, as the watch goes on and the row follows each answer.
// isVisible is also false when a parent is hidden, so a tab in a closed window counts as off
// screen.
void DisplayTab::showSound(bool canTap)
{
    m_soundAnswered = true;
    m_sound->setVisible(canTap);
    // Off screen, one answer was all the drawing needed.
    if (!isVisible()) {
        m_soundWatch.reset();
    }
}

// The empty id stands for the extra display and comes first, followed by the devices in their
// given order. A chosen device that is not among them is added at the end as not connected, so the
// choice does not vanish from the list. With device A present and B chosen, the ids are "", A, B;
// with A chosen, they are "" and A.
std::vector<DeviceSource::Device>
DisplayTab::sourceOptions(const std::string &sourceID,
                          const std::vector<DeviceSource::Device> &devices)
{
    std::vector<DeviceSource::Device> options{{"", std::string(settingsTexts::extraDisplay)}};
    options.insert(options.end(), devices.begin(), devices.end());
    const bool present = std::any_of(devices.begin(), devices.end(), [&](const auto &device) {
        return device.id == sourceID;
    });
    if (!sourceID.empty() && !present) {
        options.push_back({sourceID, std::string(settingsTexts::notConnected)});
    }
    return options;
}

void DisplayTab::sync()
{
    for (PictureCard *card : m_cards) {
        // Keeps the change of the check mark from being announced as a toggle. It lasts for one
        // pass of the loop, so each card has its own.
        const QSignalBlocker blocker(card);
        card->setChecked(card->picture() == m_model.picture());
        card->update();
    }

    const std::string &sourceID = m_model.sourceID();
    const bool device = !sourceID.empty();
    const auto options = sourceOptions(sourceID, m_model.captureDevices());
    // sourceOptions has an entry for the empty id and adds one for an absent device, so this finds
    // a match; the fallback below only keeps the end iterator from being read.
    const auto chosen = std::find_if(options.begin(), options.end(), [&](const auto &option) {
        return option.id == sourceID;
    });
    m_sourceButton->setSourceName(chosen != options.end() ? QString::fromStdString(chosen->name)
                                                          : qText(settingsTexts::extraDisplay));
    m_source->setNote(device ? qText(settingsTexts::sourceDeviceNote)
                             : qText(settingsTexts::sourceDisplayNote));
    // Gets the options on each sync, even while closed, so the list is up to date before it is
    // opened at the end.
    m_sourceList->setOptions(options, sourceID);

    // This blocker and the ones below last until the end of sync, so writing the model's values
    // into the switches is not announced as a turn by the user.
    const QSignalBlocker fitBlocker(m_fit);
    m_fit->setOn(m_model.matchWindow());

    // Asked once for the first drawing, which may come before the tab is on screen.
    if (!m_soundAnswered && !m_soundWatch) {
        watchSound();
    }
    // With a device as the source, the sound note changes along with the source note above.
    m_sound->setNote(device ? qText(settingsTexts::soundDeviceNote)
                            : qText(settingsTexts::soundDisplayNote));
    const QSignalBlocker soundBlocker(m_soundSwitch);
    m_soundSwitch->setOn(m_model.sound());

    // A refusal changes only the note; the switch goes on showing the model's setting and can
    // still be turned.
    m_touch->setNote(m_model.touchRefused() ? qText(settingsTexts::touchRefusedNote)
                                            : qText(settingsTexts::touchNote));
    const QSignalBlocker touchBlocker(m_touchSwitch);
    m_touchSwitch->setOn(m_model.acceptTouch());

    // When the model cannot hear, the note changes and the switch is disabled below, yet it still
    // shows the stored setting.
    m_stayReady->setNote(m_model.canHear() ? qText(settingsTexts::stayReadyNote)
                                           : qText(settingsTexts::stayReadyDeafNote));
    const QSignalBlocker stayReadyBlocker(m_stayReadySwitch);
    m_stayReadySwitch->setOn(m_model.stayReady());
    m_stayReadySwitch->setEnabled(m_model.canHear());

    // Last: opening places the list under the button as it now stands.
    m_sourceList->setOpen(m_state.choosingSource && isVisible());
}
