/*
 * Stacks the word mark, three steps and the terms line in a column of fixed width. The first two
 * steps are kept as members because setProgress marks them later; the third is handed to the
 * layout and stays as made. The terms address is built once and used twice, as the href in the
 * label and as the argument given to `open`, so a click does not depend on what the label reports.
 */
#include "SetupSidebar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Lockup.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "SetupStep.h"
#include "SetupTexts.h"
#include "core/Placeholders.h"

namespace {

constexpr int setupSidebarSidePadding = 24;
constexpr int setupSidebarEndPadding = 28;
constexpr int setupSidebarItemSpacing = 28;
constexpr int stepSpacing = 18;
constexpr qreal setupSidebarLockupHeight = 44;

// The terms line with its one link, tinted like text and not underlined; the link's own address
// is only shown, a click opens the terms page this column was given.
QLabel *termsLine(const std::string &termsURL, std::function<void()> open)
{
    // One arg() call with three values replaces all markers in a single pass. With chained calls,
    // a percent sequence inside the address, such as %20, could be taken for a marker. Address and
    // wording are escaped because they become part of the HTML.
    const QString link =
        QStringLiteral("<a href=\"%1\" style=\"color: %2; text-decoration: none;\">%3</a>")
            .arg(QString::fromStdString(termsURL).toHtmlEscaped(),
                 Theme::text.name(),
                 qText(setupTexts::termsOfUse).toHtmlEscaped());
    // The link goes in as finished HTML, so the label has to be rich text; as plain text it would
    // show the tag itself.
    auto *label = new QLabel(qText(fillIn(setupTexts::termsLine, {{"terms", link.toStdString()}})));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(Typeface::font(QFont::Normal, 12));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Theme::muted);
    palette.setColor(QPalette::All, QPalette::Link, Theme::text);
    label->setPalette(palette);
    // The label opens no links by itself unless told to, so a click arrives here as a signal.
    // `open` must hold a function, as calling an empty one throws.
    QObject::connect(label, &QLabel::linkActivated, label, [open = std::move(open)] { open(); });
    return label;
}

} // namespace

SetupSidebar::SetupSidebar(const std::string &origin,
                           std::function<void(const std::string &url)> open,
                           QWidget *parent)
    : QWidget(parent)
    , m_linkStep(new SetupStep(1, qText(setupTexts::linkStep), false))
    , m_allowStep(new SetupStep(2, qText(setupTexts::allowStep), true))
{
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(setupSidebarSidePadding,
                               setupSidebarEndPadding,
                               setupSidebarSidePadding,
                               setupSidebarEndPadding);
    column->setSpacing(setupSidebarItemSpacing);
    column->addWidget(new Lockup(setupSidebarLockupHeight), 0, Qt::AlignLeft);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(stepSpacing);
    steps->addWidget(m_linkStep, 0, Qt::AlignLeft);
    steps->addWidget(m_allowStep, 0, Qt::AlignLeft);
    steps->addWidget(new SetupStep(3, qText(setupTexts::tryStep), false), 0, Qt::AlignLeft);
    column->addLayout(steps);

    // Takes the spare height, which keeps the steps under the word mark and the terms line at the
    // bottom.
    column->addStretch(1);
    // The origin is expected without a slash at its end, else the address would contain two in a
    // row.
    const std::string termsURL = origin + "/terms";
    // The lambda keeps its own copy of the address, because the local ends with the constructor
    // while a click comes later.
    column->addWidget(termsLine(termsURL, [open = std::move(open), termsURL] { open(termsURL); }));
}

// Works in both directions: false takes a checkmark away again. Which step counts as current is
// fixed in the constructor and does not move with the progress.
void SetupSidebar::setProgress(bool linked, bool allowed)
{
    m_linkStep->setDone(linked);
    m_allowStep->setDone(allowed);
}

void SetupSidebar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::inset);
}
