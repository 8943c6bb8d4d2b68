/*
 * Shows this computer and the known cars in two sections and lets the user unlink. sync takes the
 * link count and the car names from the model and rebuilds the car rows only when the names differ
 * from those last shown. Unlinking runs through a flag in the shared settings state: it is set and
 * announced, a modal alert asks, and then the flag is cleared and announced again.
 */
#include "DevicesTab.h"

#include <QPointer>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "SettingsPieces.h"
#include "SettingsState.h"
#include "SettingsTexts.h"

namespace {

constexpr int devicesTabSectionSpacing = 20;
constexpr int devicesTabSpacing = 10;

// Stacks heading, card and footnote; the returned widget gets its parent from the layout the
// caller adds it to.
QWidget *section(const QString &title, QWidget *card, const QString &footnote)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(devicesTabSpacing);
    layout->addWidget(new SettingsHeading(title, std::nullopt));
    layout->addWidget(card);
    layout->addWidget(
        textLabel(footnote, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes));
    return widget;
}

} // namespace

DevicesTab::DevicesTab(Model &model, SettingsState &state, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    m_unlink = new Outline(qText(settingsTexts::unlinkButton));
    // The flag is announced before the alert, because the code after a modal call waits until the
    // alert is over.
    connect(m_unlink, &QAbstractButton::clicked, this, [this] {
        m_state.confirmUnlink = true;
        m_state.changed();
        confirmUnlink();
    });
    // An empty computer name falls back to the general text, so the row has a title in either
    // case.
    const std::string &name = model.services().computerName;
    m_computer = new SettingsCell(name.empty() ? qText(settingsTexts::thisComputer)
                                               : QString::fromStdString(name),
                                  qText(settingsTexts::thisComputer),
                                  true,
                                  m_unlink,
                                  {});
    // Stays empty until the first sync, which adds the rows.
    m_cars = new SettingsGroup({});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(devicesTabSectionSpacing);
    layout->addWidget(section(qText(settingsTexts::computers),
                              new SettingsGroup({m_computer}),
                              qText(settingsTexts::otherComputers)));
    layout->addWidget(section(qText(settingsTexts::cars), m_cars, qText(settingsTexts::carsNote)));
}

void DevicesTab::confirmUnlink()
{
    // The destructive and cancel values are positions in the list of buttons: 0 is unlink and 1 is
    // cancel. The test of the answer below relies on the same order.
    const Desktop::Alert alert{
        .message = std::string(settingsTexts::unlinkQuestion),
        .informativeText = std::string(settingsTexts::unlinkWhat),
        .buttons = {std::string(settingsTexts::unlink), std::string(settingsTexts::cancel)},
        .destructive = 0,
        .cancel = 1};
    // Becomes null if the tab is deleted during the alert. After that no member may be touched,
    // not even the references to the model and the state.
    const QPointer<DevicesTab> self(this);
    // Modal: the event loop runs inside, and the window may go meanwhile.
    const int chosen = m_model.services().desktop.runAlert(alert);
    if (!self) {
        return;
    }
    // Dismissed by any of its choices, the confirmation is over.
    m_state.confirmUnlink = false;
    // Only the first button unlinks; with any other answer the link stays. The flag is already
    // cleared, so whatever unlinking sets off finds the question closed.
    if (chosen == 0) {
        m_model.unlink();
    }
    m_state.changed();
}

void DevicesTab::sync()
{
    // This test and the one for the button differ on purpose of a count that is neither zero nor
    // at least one: the note then reads as linked while the button stays hidden.
    const bool linked = m_model.linkedCount() != 0;
    m_computer->setNote(linked ? qText(settingsTexts::thisComputer)
                               : qText(settingsTexts::thisComputerNotLinked));
    m_unlink->setVisible(m_model.linkedCount() >= 1);

    // The rows are made again only when the list changed.
    const std::vector<std::string> cars = linked ? m_model.carNames() : std::vector<std::string>{};
    // The shown list starts empty, so without the built flag a first sync with no link would find
    // both lists equal and never add the row that says there are no cars.
    if (m_carsBuilt && cars == m_shownCars) {
        return;
    }
    m_carsBuilt = true;
    m_shownCars = cars;
    // Looks only for the group's own rows, not for cells deeper inside. The found rows are in a
    // list of their own, so deleting them does not disturb the loop, and they are gone before the
    // new ones are added.
    for (QWidget *row : m_cars->findChildren<SettingsCell *>(Qt::FindDirectChildrenOnly)) {
        delete row;
    }
    if (!linked) {
        m_cars->add(new SettingsCell(qText(settingsTexts::noCars),
                                     qText(settingsTexts::noCarsNote),
                                     true,
                                     nullptr,
                                     {}));
        return;
    }
    // Marks the last row: of three cars, the one at index 2.
    for (std::size_t index = 0; index < cars.size(); ++index) {
        m_cars->add(new SettingsCell(QString::fromStdString(cars[index]),
                                     qText(settingsTexts::startsWithoutCode),
                                     index + 1 == cars.size(),
                                     nullptr,
                                     {}));
    }
}
