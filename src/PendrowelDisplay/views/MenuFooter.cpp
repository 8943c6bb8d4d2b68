/*
 * Builds a fixed two-row widget once, in its constructor: a rule, and below it a symbol, a text
 * and a Quit button that passes its click to the model. Nothing is refreshed later, so there is no
 * sync to call.
 */
#include "MenuFooter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Quiet.h"
#include "PendrowelDisplay/kit/Rule.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"

namespace {

constexpr int menuFooterRowSpacing = 16;
constexpr int menuFooterSpacing = 8;
constexpr qreal textPixels = 12;

} // namespace

MenuFooter::MenuFooter(Model &model, QWidget *parent)
    : QWidget(parent)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(menuFooterSpacing);
    line->addWidget(new SymbolView(QStringLiteral("iphone"), textPixels, Theme::muted),
                    0,
                    Qt::AlignVCenter);
    line->addWidget(textLabel(qText(menuTexts::footer),
                              Typeface::font(QFont::Normal, textPixels),
                              Theme::muted,
                              Wrap::no),
                    0,
                    Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps Quit at the far end of the line.
    line->addStretch(1);
    auto *quit = new Quiet(qText(menuTexts::quit));
    // The model is captured by reference, so it must outlive the footer; with `this` as context
    // the connection ends when the footer is destroyed.
    connect(quit, &QAbstractButton::clicked, this, [&model] { model.quit(); });
    line->addWidget(quit, 0, Qt::AlignVCenter);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(menuFooterRowSpacing);
    rows->addWidget(new Rule);
    // The line was built without a parent; adding it here makes its widgets children of the
    // footer.
    rows->addLayout(line);
}
