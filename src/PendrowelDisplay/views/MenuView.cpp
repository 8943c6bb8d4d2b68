#include "MenuView.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "CompareSection.h"
#include "ConnectingSection.h"
#include "IdleSection.h"
#include "LinkSection.h"
#include "LiveSection.h"
#include "MenuHeader.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "UpdateBanner.h"
#include "WaitingSection.h"
#include "core/Detached.h"

namespace {

constexpr int menuPadding = 18;
constexpr int menuViewRowSpacing = 16;

} // namespace

MenuView::MenuView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_header(new MenuHeader(model, width - 2 * menuPadding))
    , m_banner(new UpdateBanner(model))
{
    setFixedWidth(width);
    setFont(Typeface::font(QFont::Normal, 13));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::card);
    setPalette(palette);
    // Return reaches the default button from anywhere in the menu.
    setFocusPolicy(Qt::StrongFocus);

    m_sections[linking] = new LinkSection(model);
    m_sections[waiting] = new WaitingSection(model);
    m_sections[idle] = new IdleSection(model);
    m_sections[connecting] = new ConnectingSection(model);
    m_sections[compare] = new CompareSection(model);
    m_sections[live] = new LiveSection(model);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(menuPadding, menuPadding, menuPadding, menuPadding);
    column->setSpacing(menuViewRowSpacing);
    column->addWidget(m_header);
    column->addWidget(m_banner);
    for (MenuSection *section : m_sections) {
        column->addWidget(section);
    }

    // The linked count is followed before the redraw, so that linking it restarts is drawn too.
    connect(&m_model, &Model::changed, this, &MenuView::followLinkedCount);
    connect(&m_model, &Model::changed, this, &MenuView::sync);
    sync();
}

MenuView::~MenuView()
{
    m_watch.cancel();
}

MenuView::Section MenuView::chosenSection() const
{
    const Model &model = m_model;
    if (model.checkNumber()) {
        return compare;
    }
    if (model.running()) {
        return live;
    }
    if (model.busy()) {
        return connecting;
    }
    if (model.linkedCount() != 0) {
        return model.waitingRoom() ? waiting : idle;
    }
    return linking;
}

void MenuView::sync()
{
    m_header->sync();
    m_banner->sync();
    const Section chosen = chosenSection();
    // The chosen section is drawn before it shows, so it never appears with stale rows.
    m_sections[chosen]->sync();
    for (int section = 0; section < sectionCount; ++section) {
        m_sections[section]->setVisible(section == chosen);
    }
    // Rows shown, hidden or rewritten inside a hidden menu tell only the layout around them; every
    // row forgets its size here, so that the height asked for next is the new content's.
    for (QWidget *row : findChildren<QWidget *>()) {
        row->updateGeometry();
    }
    updateGeometry();
}

QSize MenuView::sizeHint() const
{
    // The height follows the content at the menu's fixed width, wrapped texts included.
    const int height = heightForWidth(width);
    return {width, height >= 0 ? height : QWidget::sizeHint().height()};
}

void MenuView::followLinkedCount()
{
    if (!m_shown || m_model.linkedCount() == m_lastLinkedCount) {
        return;
    }
    m_lastLinkedCount = m_model.linkedCount();
    if (m_lastLinkedCount == 0) {
        m_model.cancelLinking();
        m_model.startLinking();
    }
}

void MenuView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown) {
        return;
    }
    m_shown = true;
    m_watch = CancelToken();
    detach(m_model.watchForCar(m_watch), "the search for a waiting car");
    m_model.lookForDevices();
    // Its value now is the first one: only later changes restart linking.
    m_lastLinkedCount = m_model.linkedCount();
    if (m_model.linkedCount() == 0) {
        m_model.startLinking();
    }
}

void MenuView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_shown) {
        return;
    }
    m_shown = false;
    m_watch.cancel();
}

void MenuView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A hidden default button belongs to another look of the section; a disabled one ignores
    // the click.
    QAbstractButton *button = m_sections[chosenSection()]->defaultButton();
    if (button != nullptr && button->isVisibleTo(this)) {
        button->click();
    }
}
