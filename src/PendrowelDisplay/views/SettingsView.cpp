/*
 * Puts a column of tab rows beside one scrolling page that holds all five tabs at once, with only
 * the chosen one visible. The chosen tab and the window's other settings live in m_state, the rest
 * in the model. A click on a row, a change in the model and a call to m_state.changed all end in
 * sync(), which marks the row, switches visibility and refreshes the tab on view. Showing the view
 * starts a repeated search for devices, and hiding it ends the search.
 */
#include "SettingsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "AboutTab.h"
#include "ConnectionTab.h"
#include "DevicesTab.h"
#include "DisplayTab.h"
#include "GeneralTab.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/LoginItem.h"
#include "PendrowelDisplay/model/Model.h"
#include "SettingsPage.h"
#include "SettingsPieces.h"
#include "TabRow.h"
#include "core/Scheduler.h"

namespace {

constexpr int sidebarWidth = 200;
constexpr int sidebarSidePadding = 12;
constexpr int sidebarEndPadding = 16;
constexpr int tabSpacing = 4;
constexpr int contentSidePadding = 28;
constexpr int contentEndPadding = 24;
constexpr int contentSpacing = 20;

// The sidebar's background, under the tab rows.
class Sidebar final : public QWidget
{
protected:
    // The temporary painter is destroyed at the end of the statement, so painting is finished
    // before the handler returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::inset); }
};

} // namespace

SettingsView::SettingsView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_state{.tab = SettingsTab::display,
              .openAtLogin = model.services().loginItem.isEnabled(),
              .confirmUnlink = false,
              .choosingSource = false,
              .changed = [this] {
                  // Must not be called from a tab's own constructor: sync() goes through the five
                  // tab pointers, which have no value until the constructor body below has set
                  // them all.
                  sync();
              }}
{
    setFixedSize(AppWindows::settingsSize);
    setFont(Typeface::font(QFont::Normal, 13));

    auto *sidebar = new Sidebar;
    sidebar->setFixedWidth(sidebarWidth);
    auto *rows = new QVBoxLayout(sidebar);
    rows->setContentsMargins(sidebarSidePadding,
                             sidebarEndPadding,
                             sidebarSidePadding,
                             sidebarEndPadding);
    rows->setSpacing(tabSpacing);
    for (std::size_t index = 0; index < allSettingsTabs.size(); ++index) {
        const SettingsTab tab = allSettingsTabs[index];
        auto *row = new TabRow(tab);
        // The tab is captured by value, since the loop's variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, tab] { setTab(tab); });
        // Each row sits at the index its tab has in allSettingsTabs; sync() relies on this to find
        // the row to check.
        m_rows[index] = row;
        rows->addWidget(row);
    }
    rows->addStretch(1);

    m_general = new GeneralTab(model, m_state);
    m_display = new DisplayTab(model, m_state);
    m_connection = new ConnectionTab(model);
    m_devices = new DevicesTab(model, m_state);
    m_about = new AboutTab(model);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *content = new QVBoxLayout(page);
    content->setContentsMargins(contentSidePadding,
                                contentEndPadding,
                                contentSidePadding,
                                contentEndPadding);
    content->setSpacing(contentSpacing);
    for (QWidget *tab :
         std::initializer_list<QWidget *>{m_general, m_display, m_connection, m_devices, m_about}) {
        // All tabs share this one column. Hidden ones take neither height nor spacing, so the
        // chosen tab starts right under the top padding.
        content->addWidget(tab);
    }
    // Takes the spare height of a short tab, so that its rows stay at the top instead of spreading
    // out.
    content->addStretch(1);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(sidebar);
    line->addWidget(new SettingsPage(page), 1);

    connect(&m_model, &Model::changed, this, &SettingsView::sync);
    // Needed before the first show: until now no tab has been hidden, so all five would appear
    // under each other.
    sync();
}

SettingsView::~SettingsView() = default;

void SettingsView::sync()
{
    const SettingsTab tab = m_state.tab;
    for (std::size_t index = 0; index < allSettingsTabs.size(); ++index) {
        // The mark comes from m_state, whatever the click itself did to the button, so a click on
        // the tab already chosen leaves it checked.
        m_rows[index]->setChecked(tab == allSettingsTabs[index]);
        m_rows[index]->update();
    }
    const bool general = tab == SettingsTab::general;
    const bool connection = tab == SettingsTab::connection;
    const bool devices = tab == SettingsTab::devices;
    const bool about = tab == SettingsTab::about;
    const bool display = tab == SettingsTab::display;
    m_general->setVisible(general);
    m_connection->setVisible(connection);
    m_devices->setVisible(devices);
    // The About tab only has its visibility set; it gets no sync() call below.
    m_about->setVisible(about);
    m_display->setVisible(display);
    // Only the tab on view is brought in line; the others follow when they are chosen.
    if (general) {
        m_general->sync();
    } else if (connection) {
        m_connection->sync();
    } else if (devices) {
        m_devices->sync();
    } else if (display) {
        m_display->sync();
    }
}

void SettingsView::setTab(SettingsTab tab)
{
    m_state.tab = tab;
    sync();
}

// The pieces from these three helpers come without a parent. The layout or card they are added to
// takes them over; until then they belong to the caller.
SettingsHeading *SettingsView::heading(const QString &title, const std::optional<QString> &trailing)
{
    return new SettingsHeading(title, trailing);
}

SettingsCell *SettingsView::cell(const QString &title,
                                 const std::optional<QString> &note,
                                 bool last,
                                 QWidget *trailing)
{
    // The empty braces give the default look: a medium-weight title and no leading view.
    return new SettingsCell(title, note, last, trailing, {});
}

SettingsGroup *SettingsView::group(std::initializer_list<QWidget *> rows)
{
    return new SettingsGroup(rows);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::card);
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.lookForDevices();
    m_refresh = m_model.services().main.repeat(refreshEvery, [this] { m_model.lookForDevices(); });
    // The source list opens only on a view that is shown.
    sync();
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Ends the repetition begun in showEvent, so a closed window, which is kept, does not go on
    // searching.
    m_refresh.cancel();
    // Only this part of m_state is reset on hiding; the chosen tab and confirmUnlink keep their
    // values for the next show. The sync() after it closes the list in the Display tab if that is
    // the chosen one.
    m_state.choosingSource = false;
    sync();
}
