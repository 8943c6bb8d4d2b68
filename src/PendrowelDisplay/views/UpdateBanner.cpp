/*
 * Lays out two lines of text beside a button and refills them from the model. The constructor
 * leaves both labels empty, so sync() has to run before the banner has anything to say. From then
 * on sync() decides visibility, wording and whether the button is there. A click only calls the
 * model; the widgets follow at the next sync().
 */
#include "UpdateBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "core/Placeholders.h"

namespace {

constexpr QMargins bannerPadding{14, 11, 14, 11};
constexpr int bannerSpacing = 12;
constexpr int lineSpacing = 2;
constexpr qreal bannerCornerRadius = 12;

} // namespace

UpdateBanner::UpdateBanner(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(textLabel({}, Typeface::font(QFont::Medium, 13), Theme::text, Wrap::yes))
    , m_note(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes))
    , m_update(new Outline(qText(menuTexts::update)))
{
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(lineSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_note);

    // Constructed on the banner itself, this becomes its layout and gives the labels and the
    // button their parent, which then owns them.
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(bannerPadding);
    line->setSpacing(bannerSpacing);
    line->addLayout(texts, 1);
    line->addWidget(m_update, 0, Qt::AlignVCenter);
    line->setAlignment(texts, Qt::AlignVCenter);

    connect(m_update, &QAbstractButton::clicked, this, [this] { m_model.installUpdate(); });
}

void UpdateBanner::sync()
{
    const Model &model = m_model;
    const bool shown = model.update() && !model.running() && !model.busy() && !model.checkNumber();
    setVisible(shown);
    // A hidden banner keeps its old texts. Returning here also means update() is dereferenced only
    // while it holds a release.
    if (!shown) {
        return;
    }
    const std::string version = model.update()->version.description();
    if (model.updating()) {
        showText(*m_title, qText(fillIn(menuTexts::updatingTo, {{"version", version}})));
        showText(*m_note, qText(menuTexts::willReopen));
    } else {
        showText(*m_title, qText(fillIn(modeltexts::versionAvailable, {{"version", version}})));
        // The model's own note wins; the fixed text is used only when that note is empty.
        showText(*m_note,
                 model.updateNote().empty() ? qText(menuTexts::installsSoon)
                                            : QString::fromStdString(model.updateNote()));
    }
    // Without the button a running install cannot be asked for again from here.
    m_update->setVisible(!model.updating());
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Border::paint(painter, rect(), bannerCornerRadius, Theme::line, Theme::inset);
}
