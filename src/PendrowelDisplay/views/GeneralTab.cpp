/*
 * Builds the rows for opening at login, permissions and updates once, in the constructor; after
 * that only sync() changes what they show. Clicks go to the model, or through setOpenAtLogin() to
 * the login item, and what they changed comes back to the widgets when sync() reads the model and
 * the shared SettingsState again. The version row starts without a title or note, so sync() has to
 * run before the tab reads correctly. Its wording comes from two static functions that need only a
 * model, not a tab.
 */
#include "GeneralTab.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/model/LoginItem.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "SettingsPieces.h"
#include "SettingsState.h"
#include "SettingsTexts.h"
#include "core/Detached.h"
#include "core/Placeholders.h"

namespace {

constexpr int generalSpacing = 10;
// Comes on top of the layout's own spacing, not in place of it: 10 + 10 leaves 20 pixels above the
// updates heading.
constexpr int spaceAboveUpdates = 10;

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

GeneralTab::GeneralTab(Model &model, SettingsState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    m_openAtLogin = new Switch(qText(settingsTexts::openAtLogin),
                               state.openAtLogin,
                               [this](bool on) { setOpenAtLogin(on); });
    auto *review = new Outline(qText(settingsTexts::review));
    connect(review, &QAbstractButton::clicked, this, [this] {
        m_model.show(std::string(AppWindows::setupKey));
    });

    auto *versionButtons = new QWidget;
    auto *buttonLine = new QHBoxLayout(versionButtons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    m_checkNow = new Outline(qText(settingsTexts::checkNow));
    m_install = new Outline(qText(settingsTexts::installAndReopen));
    buttonLine->addWidget(m_checkNow);
    buttonLine->addWidget(m_install);
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
        detach(m_model.checkForUpdate(true), "the update check asked for in Settings");
    });
    connect(m_install, &QAbstractButton::clicked, this, [this] { m_model.installUpdate(); });
    // Title and note stay empty until sync() fills them. The cell holds both buttons, and sync()
    // shows at most one of them at a time.
    m_version = new SettingsCell(QString(), std::nullopt, false, versionButtons, {});

    m_autoCheck = new Switch(qText(settingsTexts::autoCheck),
                             model.autoUpdateCheck(),
                             [this](bool on) { m_model.setAutoUpdateCheck(on); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(generalSpacing);
    layout->addWidget(new SettingsHeading(qText(settingsTexts::general), std::nullopt));
    layout->addWidget(new SettingsGroup({new SettingsCell(qText(settingsTexts::openAtLogin),
                                                          qText(settingsTexts::waitsInTray),
                                                          false,
                                                          m_openAtLogin,
                                                          {}),
                                         new SettingsCell(qText(settingsTexts::permissions),
                                                          qText(settingsTexts::permissionsNote),
                                                          true,
                                                          review,
                                                          {})}));
    layout->addSpacing(spaceAboveUpdates);
    layout->addWidget(new SettingsHeading(qText(settingsTexts::updates), std::nullopt));
    layout->addWidget(new SettingsGroup({m_version,
                                         new SettingsCell(qText(settingsTexts::autoCheck),
                                                          qText(settingsTexts::autoCheckNote),
                                                          true,
                                                          m_autoCheck,
                                                          {})}));
}

// A release on offer takes the title from the running version. With neither a release nor a
// current version, the title is the fixed text for a build in development.
std::string GeneralTab::versionTitle(const Model &model)
{
    if (const auto &release = model.update()) {
        return fillIn(modeltexts::versionAvailable, {{"version", release->version.description()}});
    }
    const auto &current = model.services().updates.current;
    return current ? fillIn(settingsTexts::version, {{"version", current->description()}})
                   : std::string(settingsTexts::versionInDevelopment);
}

// The first case that applies wins: the model's own note, nothing without a release, the request
// to end first, the release's notes, then the general text. A release with notes that is offered
// during a running display therefore shows endFirst, and its notes appear once the model is
// neither running nor busy.
std::optional<std::string> GeneralTab::updateNote(const Model &model)
{
    if (!model.updateNote().empty()) {
        return model.updateNote();
    }
    const auto &release = model.update();
    if (!release) {
        return std::nullopt;
    }
    // The same condition disables the install button in sync(), so this note gives the reason for
    // the greyed button. Change the two together.
    if (model.running() || model.busy()) {
        return std::string(settingsTexts::endFirst);
    }
    if (!release->notes.empty()) {
        return release->notes;
    }
    return std::string(settingsTexts::howUpdatesWork);
}

void GeneralTab::setOpenAtLogin(bool on)
{
    LoginItem &loginItem = m_model.services().loginItem;
    if (on) {
        loginItem.enable();
    } else {
        loginItem.disable();
    }
    // What took, not what was asked: a failed change shows the switch as it was.
    m_state.openAtLogin = loginItem.isEnabled();
    // Called even when the value ends up as it was: after a failed change the switch may still
    // stand where it was clicked, and sync() sets it back from m_state.
    m_state.changed();
}

void GeneralTab::sync()
{
    // Setting the switch from the state must not pass for a click. The blocker holds back the
    // switch's signals until sync() returns, so that they cannot lead back into setOpenAtLogin().
    const QSignalBlocker loginBlocker(m_openAtLogin);
    m_openAtLogin->setOn(m_state.openAtLogin);

    m_version->setTitle(fromStd(versionTitle(m_model)));
    const auto note = updateNote(m_model);
    // The optional is spelled out because the two arms of the conditional need a common type;
    // std::nullopt clears a note left from an earlier state.
    m_version->setNote(note ? std::optional<QString>(fromStd(*note)) : std::nullopt);
    const bool offered = m_model.update().has_value();
    // During an update both buttons are hidden. Otherwise an offered release swaps the check
    // button for the install button.
    m_checkNow->setVisible(!m_model.updating() && !offered);
    m_install->setVisible(!m_model.updating() && offered);
    m_install->setEnabled(!m_model.running() && !m_model.busy());

    // As above: without the blocker, showing the model's setting could write it back to the model.
    const QSignalBlocker autoCheckBlocker(m_autoCheck);
    m_autoCheck->setOn(m_model.autoUpdateCheck());
}
