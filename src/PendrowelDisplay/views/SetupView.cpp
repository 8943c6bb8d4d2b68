/*
 * Builds the set-up window and keeps its rows, note and buttons in step with two permissions, held
 * in m_screenAllowed and m_pointerAllowed. The constructor fills both flags, lays out the widgets
 * and calls sync(), which derives what each widget shows. While the window is shown a repeating
 * timer runs check(), which reads the permissions again and then calls sync(); the model's changed
 * signal calls sync() alone. Both buttons and the key shortcuts end in finish(), which stores the
 * outcome and closes the window.
 */
#include "SetupView.h"

#include <chrono>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/SetupButton.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ScreenCaptureAccess.h"
#include "PendrowelDisplay/model/StoredSettings.h"
#include "PermissionRow.h"
#include "SetupSidebar.h"
#include "SetupTexts.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Scheduler.h"
#include "platform/defaults/UserDefaults.h"

namespace {

constexpr std::chrono::milliseconds checkEvery{1500};
constexpr int sidePadding = 36;
constexpr int endPadding = 32;
constexpr int itemSpacing = 22;
constexpr int setupHeadingSpacing = 8;
constexpr int rowSpacing = 12;
constexpr int lockSpacing = 9;
constexpr int buttonSpacing = 8;

// Returned without a parent: it gets one, and with it an owner, once the layout it is added to
// belongs to a widget.
QWidget *heading()
{
    auto *heading = new QWidget;
    auto *lines = new QVBoxLayout(heading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(setupHeadingSpacing);
    lines->addWidget(textLabel(qText(setupTexts::heading),
                               Typeface::font(QFont::DemiBold, 26),
                               Theme::text,
                               Wrap::yes));
    lines->addWidget(textLabel(qText(setupTexts::headingNote),
                               Typeface::font(QFont::Normal, 14),
                               Theme::muted,
                               Wrap::yes));
    return heading;
}

QWidget *encryptionLine()
{
    auto *line = new QWidget;
    auto *parts = new QHBoxLayout(line);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(lockSpacing);
    parts->addWidget(new SymbolView(QStringLiteral("lock"), 13, Theme::muted), 0, Qt::AlignVCenter);
    parts->addWidget(textLabel(qText(setupTexts::encrypted),
                               Typeface::font(QFont::Normal, 13),
                               Theme::muted,
                               Wrap::no),
                     0,
                     Qt::AlignVCenter);
    parts->addStretch(1);
    return line;
}

} // namespace

// The initialisers fill both flags and make the widgets, all of which the sync() at the end needs.
// The sidebar's callback holds a reference to the desktop service, which therefore has to outlive
// the sidebar.
SetupView::SetupView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_screenAllowed(model.services().screenCapture.isAllowed())
    , m_pointerAllowed(PointerInjector::isAllowed(model.services().pointerEvents))
    , m_sidebar(new SetupSidebar(
          model.services().origin,
          [&desktop = model.services().desktop](const std::string &url) { desktop.openURL(url); }))
    , m_screenRow(new PermissionRow(QStringLiteral("display"),
                                    qText(setupTexts::screenRecording),
                                    qText(setupTexts::screenRecordingNote),
                                    [this] { openScreenCaptureSettings(); }))
    , m_pointerRow(new PermissionRow(QStringLiteral("cursorarrow"),
                                     qText(setupTexts::pointerControl),
                                     qText(setupTexts::pointerControlNote),
                                     [this] { askForPointerControl(); }))
    , m_restartNote(textLabel(qText(setupTexts::restartNote),
                              Typeface::font(QFont::Normal, 12),
                              Theme::dim,
                              Wrap::yes))
    , m_skip(new SetupButton(qText(setupTexts::skipTouch),
                             {.font = Typeface::font(QFont::Normal, 14), .filled = false}))
    , m_continue(new SetupButton(qText(setupTexts::continueButton),
                                 {.font = Typeface::font(QFont::DemiBold, 14),
                                  .filled = true,
                                  .sidePadding = 22,
                                  .height = 40,
                                  .cornerRadius = 10}))
{
    setFixedSize(AppWindows::setupSize);
    setFont(Typeface::font(QFont::Normal, 13));

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(m_sidebar);

    // content, rows and buttons start without a widget of their own; adding content to columns at
    // the end gives their widgets this view as parent.
    auto *content = new QVBoxLayout;
    content->setContentsMargins(sidePadding, endPadding, sidePadding, endPadding);
    content->setSpacing(itemSpacing);
    content->addWidget(heading());
    auto *rows = new QVBoxLayout;
    rows->setSpacing(rowSpacing);
    rows->addWidget(m_screenRow);
    rows->addWidget(m_pointerRow);
    content->addLayout(rows);
    content->addWidget(encryptionLine());
    content->addWidget(m_restartNote);
    content->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(buttonSpacing);
    buttons->addWidget(m_skip, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_continue, 0, Qt::AlignVCenter);
    content->addLayout(buttons);
    columns->addLayout(content, 1);

    // One slot serves both buttons: finish() goes by m_pointerAllowed, since sync() shows Skip
    // only while that is false and enables Continue only while it is true.
    connect(m_skip, &QAbstractButton::clicked, this, &SetupView::finish);
    connect(m_continue, &QAbstractButton::clicked, this, &SetupView::finish);
    // "Continue" is the window's default action, wherever the focus is.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each gets a
        // shortcut. A shortcut takes no notice of the button's state, hence the test before
        // finish().
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
            if (m_continue->isEnabled()) {
                finish();
            }
        });
    }
    connect(&m_model, &Model::changed, this, &SetupView::sync);
    sync();
}

// Works from the stored flags. With neither permission Skip is visible but disabled; with screen
// recording alone Skip is enabled and Continue is not; with both Skip is hidden and Continue
// enabled. With pointer control alone Skip is hidden and Continue disabled, so set-up waits for
// screen recording.
void SetupView::sync()
{
    const bool allowed = m_screenAllowed && m_pointerAllowed;
    m_sidebar->setProgress(m_model.linkedCount() > 0, allowed);
    m_screenRow->setAllowed(m_screenAllowed);
    m_pointerRow->setAllowed(m_pointerAllowed);

    // Shown whenever screen recording counts as allowed here but the system does not (yet) say
    // both permissions are in force, which includes the ordinary wait for pointer control.
    const bool screenNow = m_model.services().screenCapture.isAllowed();
    // Screen recording is asked afresh above because a model change can run sync() between two
    // checks, when m_screenAllowed may be out of date.
    m_restartNote->setVisible(m_screenAllowed && !(screenNow && m_pointerAllowed));

    m_skip->setVisible(!m_pointerAllowed);
    m_skip->setEnabled(m_screenAllowed);
    m_continue->setEnabled(allowed);
}

void SetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Held in m_checks so that hideEvent() can cancel it; each showing starts a new timer.
    m_checks = m_model.services().main.repeat(checkEvery, [this] { check(); });
}

void SetupView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_checks.cancel();
}

void SetupView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::card);
}

// The flags are set before sync(), which reads them. A permission taken away is noticed too and
// disables Continue again.
void SetupView::check()
{
    m_screenAllowed = m_model.services().screenCapture.isAllowed();
    m_pointerAllowed = PointerInjector::isAllowed(m_model.services().pointerEvents);
    sync();
}

void SetupView::openScreenCaptureSettings()
{
    ScreenCaptureAccess &access = m_model.services().screenCapture;
    access.request(); // its answer shows on the next check
    if (const std::optional<std::string> page = access.settingsPage()) {
        m_model.services().desktop.openURL(*page);
    }
}

// Leaves m_pointerAllowed alone; the row changes when check() next finds the permission given.
void SetupView::askForPointerControl()
{
    PointerInjector::askForPermission(m_model.services().pointerEvents);
}

// Does not test screen recording itself: it relies on sync() keeping Skip and Continue disabled
// until that is allowed.
void SetupView::finish()
{
    UserDefaults &defaults = m_model.services().defaults;
    defaults.set(StoredSettings::setupDoneKey, true);
    // A touch setting the owner stored, on or off, stays as it is.
    if (m_pointerAllowed && !defaults.has(StoredSettings::touchKey)) {
        m_model.setAcceptTouch(true);
    }
    m_model.close(std::string(AppWindows::setupKey));
}
