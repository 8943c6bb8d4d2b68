/*
 * Builds the settings page for opening at login, permissions and updates, and works out the
 * wording of its version row. Switches and buttons act on the model or on the login item, and
 * sync() writes the resulting state back into the widgets with the switches' signals blocked.
 * Whether the application opens at login is kept in the shared settings state and read again from
 * the login item after each change; the other changing values come from the model.
 */
#include "GeneralTab.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "LoginItem.h"
#include "Model.h"
#include "Outline.h"
#include "SettingsPieces.h"
#include "SettingsState.h"
#include "Switch.h"
#include "UpdateServices.h"
#include "core/Detached.h"

namespace {

constexpr int spacing = 10;
constexpr int spaceAboveUpdates = 10;

const QString openAtLoginTitle = QStringLiteral("Open at login");
const QString autoCheckTitle = QStringLiteral("Check for updates automatically");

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
    m_openAtLogin =
        new Switch(openAtLoginTitle, state.openAtLogin, [this](bool on) { setOpenAtLogin(on); });
    auto *review = new Outline(QStringLiteral("Review…"));
    connect(review, &QAbstractButton::clicked, this, [this] {
        m_model.show(std::string(AppWindows::setupKey));
    });

    auto *versionButtons = new QWidget;
    auto *buttonLine = new QHBoxLayout(versionButtons);
    buttonLine->setContentsMargins(0, 0, 0, 0);
    m_checkNow = new Outline(QStringLiteral("Check now"));
    m_install = new Outline(QStringLiteral("Install and reopen"));
    buttonLine->addWidget(m_checkNow);
    buttonLine->addWidget(m_install);
    connect(m_checkNow, &QAbstractButton::clicked, this, [this] {
        // True asks for a manual check, the kind whose outcome may appear in the note. The click
        // does not wait for it.
        detach(m_model.checkForUpdate(true), "the update check asked for in Settings");
    });
    connect(m_install, &QAbstractButton::clicked, this, [this] { m_model.installUpdate(); });
    // Made without a title or note, as both depend on the model and are filled in by sync().
    m_version = new SettingsCell(QString(), std::nullopt, false, versionButtons, {});

    m_autoCheck = new Switch(autoCheckTitle, model.autoUpdateCheck(), [this](bool on) {
        m_model.setAutoUpdateCheck(on);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(new SettingsHeading(QStringLiteral("General"), std::nullopt));
    layout->addWidget(new SettingsGroup(
        {new SettingsCell(openAtLoginTitle,
                          QStringLiteral("Pendrowel Display waits in the menu bar."),
                          false,
                          m_openAtLogin,
                          {}),
         new SettingsCell(
             QStringLiteral("Permissions"),
             QStringLiteral("Screen recording and pointer control, as asked for at set-up."),
             true,
             review,
             {})}));
    layout->addSpacing(spaceAboveUpdates);
    layout->addWidget(new SettingsHeading(QStringLiteral("Updates"), std::nullopt));
    layout->addWidget(new SettingsGroup(
        {m_version,
         new SettingsCell(autoCheckTitle,
                          QStringLiteral("Once a day. The check sends nothing about this Mac."),
                          true,
                          m_autoCheck,
                          {})}));
}

// A release on offer goes before the version in use. With 1.4 on offer and 1.3 in use the title is
// "Version 1.4 is available"; with nothing on offer it is "Version 1.3", and with no known current
// version "Version in development".
std::string GeneralTab::versionTitle(const Model &model)
{
    if (const auto &release = model.update()) {
        return "Version " + release->version.description() + " is available";
    }
    const auto &current = model.services().updates.current;
    return "Version " + (current ? current->description() : std::string("in development"));
}

// The first case that applies wins. The model's own note therefore shows even with no release on
// offer, and a session that runs or starts hides the release's notes until it is over.
std::optional<std::string> GeneralTab::updateNote(const Model &model)
{
    if (!model.updateNote().empty()) {
        return model.updateNote();
    }
    const auto &release = model.update();
    if (!release) {
        return std::nullopt;
    }
    // The same condition disables the install button in sync(), and this sentence is what explains
    // it to the owner, so the two must change together.
    if (model.running() || model.busy()) {
        return "End Display first, then install.";
    }
    if (!release->notes.empty()) {
        return release->notes;
    }
    return "The app downloads it, macOS checks it came from us, and it reopens.";
}

void GeneralTab::setOpenAtLogin(bool on)
{
    // Neither call below hands back an outcome. AutostartLoginItem::enable(), for one, returns
    // without writing when the executable's path is not absolute; with no earlier entry
    // isEnabled() then answers false, and the switch goes back to off.
    LoginItem &loginItem = m_model.services().loginItem;
    if (on) {
        loginItem.enable();
    } else {
        loginItem.disable();
    }
    // What took, not what was asked: a failed change shows the switch as it was.
    m_state.openAtLogin = loginItem.isEnabled();
    // Announced even when the value is the same as before, since the switch may already stand at
    // what was asked and needs sync() to put it back.
    m_state.changed();
}

void GeneralTab::sync()
{
    // A signal from setOn() taken for a click would run setOpenAtLogin(), which changes the login
    // item and announces a change again.
    const QSignalBlocker loginBlocker(m_openAtLogin);
    m_openAtLogin->setOn(m_state.openAtLogin);

    m_version->setTitle(fromStd(versionTitle(m_model)));
    const auto note = updateNote(m_model);
    m_version->setNote(note ? std::optional<QString>(fromStd(*note)) : std::nullopt);
    const bool offered = m_model.update().has_value();
    // At most one of the two buttons shows: neither during an update, otherwise the install button
    // with a release on offer and the check button without one.
    m_checkNow->setVisible(!m_model.updating() && !offered);
    m_install->setVisible(!m_model.updating() && offered);
    m_install->setEnabled(!m_model.running() && !m_model.busy());

    const QSignalBlocker autoCheckBlocker(m_autoCheck);
    m_autoCheck->setOn(m_model.autoUpdateCheck());
}
