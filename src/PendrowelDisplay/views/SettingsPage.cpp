/*
 * Scrolls a single page inside a fixed area with a layout of its own instead of a scroll area. The
 * layout measures the page at the given width, sets the bar's range to the height that does not
 * fit, and shifts the page up by the bar's value. A wheel turn goes to the bar, whose valueChanged
 * runs the layout again.
 */
#include "SettingsPage.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr int scrollBarWidth = 8;
constexpr int barInset = 4;
constexpr int scrollStep = 20; // per line of a wheel's turn

class PageLayout final : public QLayout
{
public:
    PageLayout(QWidget *page, QScrollBar &bar)
        : m_page(new QWidgetItem(page))
        , m_bar(bar)
    {}

    ~PageLayout() override { delete m_page; }

    void addItem(QLayoutItem *) override {}

    int count() const override { return m_page != nullptr ? 1 : 0; }

    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_page : nullptr; }

    QLayoutItem *takeAt(int index) override
    {
        // The caller takes over the item; the null left behind keeps the destructor from deleting
        // it too.
        return index == 0 ? std::exchange(m_page, nullptr) : nullptr;
    }

    QSize sizeHint() const override { return m_page ? m_page->sizeHint() : QSize(); }

    // Never asks for more height than it gets: the page scrolls instead.
    QSize minimumSize() const override
    {
        return m_page ? QSize(m_page->minimumSize().width(), 0) : QSize();
    }

    void setGeometry(const QRect &area) override
    {
        QLayout::setGeometry(area);
        if (m_page == nullptr) {
            return;
        }
        const int needed = m_page->hasHeightForWidth() ? m_page->heightForWidth(area.width())
                                                       : m_page->sizeHint().height();
        const int overflow = std::max(0, needed - area.height());
        // A smaller range can lower the bar's value, which re-enters this function through
        // valueChanged. The page is placed last, so it uses the value already corrected. A page of
        // 900 in an area of 600 gives a range of 0 to 300.
        m_bar.setRange(0, overflow);
        m_bar.setPageStep(area.height());
        // QRect::right() is the last pixel inside, hence the 1: in an area from 0 to 399 the bar
        // covers 388 to 395.
        m_bar.setGeometry(area.right() + 1 - barInset - scrollBarWidth,
                          area.top() + barInset,
                          scrollBarWidth,
                          area.height() - 2 * barInset);
        m_bar.setVisible(overflow > 0);
        m_page->setGeometry(QRect(QPoint(area.left(), area.top() - m_bar.value()),
                                  QSize(area.width(), std::max(area.height(), needed))));
    }

private:
    QLayoutItem *m_page;
    QScrollBar &m_bar;
};

} // namespace

SettingsPage::SettingsPage(QWidget *page, QWidget *parent)
    : QWidget(parent)
    , m_bar(new QScrollBar(Qt::Vertical))
{
    // The page is made a child before the bar, so the bar is stacked above it and stays visible
    // over the full-width page.
    page->setParent(this);
    m_bar->setParent(this);
    m_bar->hide();
    m_bar->setSingleStep(scrollStep);
    auto *layout = new PageLayout(page, *m_bar);
    setLayout(layout);
    connect(m_bar, &QScrollBar::valueChanged, this, [this, layout] {
        layout->setGeometry(rect());
    });
}

void SettingsPage::wheelEvent(QWheelEvent *event)
{
    if (m_bar->maximum() > 0) {
        QCoreApplication::sendEvent(m_bar, event);
    }
}
