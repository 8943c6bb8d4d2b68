/*
 * Shows two switches, a box of selectable text and a button that reveals the log file. The
 * switches write to the model as soon as they are turned, and sync copies the model's values back
 * into them with their signals blocked. The text in the box comes from the model's detail and
 * changes only in sync.
 */
#include "ConnectionTab.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "SettingsPieces.h"
#include "SettingsTexts.h"

namespace {

constexpr int sectionSpacing = 20;
constexpr int connectionTabSpacing = 10;
constexpr int boxInset = 14;
constexpr qreal boxCornerRadius = 12;

// The box around the last numbers, drawn like a card.
class NumbersBox final : public QWidget
{
public:
    // The layout makes the label a child of this box, while the tab keeps its own pointer to it
    // for later texts.
    explicit NumbersBox(QLabel *numbers)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(boxInset, boxInset, boxInset, boxInset);
        layout->addWidget(numbers);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Border::paint(painter, rect(), boxCornerRadius, Theme::line, Theme::inset);
    }
};

// Stacks the items without margins, in the order given. The new widget has no parent yet; it gets
// one when the caller puts it into a layout. Callers can add further items below through its
// layout.
QWidget *column(std::initializer_list<QWidget *> items)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(connectionTabSpacing);
    for (QWidget *item : items) {
        layout->addWidget(item);
    }
    return widget;
}

} // namespace

ConnectionTab::ConnectionTab(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Both switches start from the model's values, so they are right even before the first sync.
    m_relayOnly = new Switch(qText(settingsTexts::relayOnly), model.relayOnly(), [this](bool on) {
        m_model.setRelayOnly(on);
    });
    m_testPicture = new Switch(qText(settingsTexts::testPicture),
                               model.testPicture(),
                               [this](bool on) { m_model.setTestPicture(on); });
    // Starts with the sentence for no session, the same one sync uses for an empty detail.
    m_numbers = textLabel(qText(settingsTexts::noSession),
                          SystemFont::monospaced(QFont::Normal, 11),
                          Theme::muted,
                          Wrap::yes);
    // Labels are not selectable by default; this lets the numbers be copied with the mouse or the
    // keyboard.
    m_numbers->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *showLog = new Outline(qText(settingsTexts::showLog));
    // The services are asked at the click, so the path is the one that holds then.
    connect(showLog, &QAbstractButton::clicked, this, [this] {
        m_model.services().desktop.reveal(m_model.services().logFile);
    });

    // The flag after the note is true only for the last cell of the group, so a cell added below
    // has to take it over.
    auto *switches = new SettingsGroup({new SettingsCell(qText(settingsTexts::relayOnly),
                                                         qText(settingsTexts::relayOnlyNote),
                                                         false,
                                                         m_relayOnly,
                                                         {}),
                                        new SettingsCell(qText(settingsTexts::testPicture),
                                                         qText(settingsTexts::testPictureNote),
                                                         true,
                                                         m_testPicture,
                                                         {})});
    // Each column begins with its heading alone and the rest is added below it. That keeps 10
    // between the items of a section and 20 between the sections.
    auto *connection =
        column({new SettingsHeading(qText(settingsTexts::connection), std::nullopt)});
    connection->layout()->addWidget(switches);
    auto *numbers = column({new SettingsHeading(qText(settingsTexts::lastNumbers), std::nullopt)});
    numbers->layout()->addWidget(new NumbersBox(m_numbers));
    numbers->layout()->addWidget(showLog);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(connection);
    layout->addWidget(numbers);
}

void ConnectionTab::sync()
{
    // Holds back the switch's signals while the model's value is written into it, so this is not
    // announced as a turn by the user. Both blockers last until the end of sync.
    const QSignalBlocker relayBlocker(m_relayOnly);
    m_relayOnly->setOn(m_model.relayOnly());
    const QSignalBlocker testBlocker(m_testPicture);
    m_testPicture->setOn(m_model.testPicture());
    const std::string &detail = m_model.detail();
    // An empty detail brings back the sentence for no session, so old numbers do not stay once the
    // model has cleared them.
    setTextIfChanged(*m_numbers,
                     detail.empty() ? qText(settingsTexts::noSession)
                                    : QString::fromStdString(detail));
}
