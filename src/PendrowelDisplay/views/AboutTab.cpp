/*
 * Lays out a column of a lockup, texts and a row of links, all of it in the constructor. The
 * version comes from the model's update service, the publisher from the build settings and the
 * rest from the settings texts. No widget is kept in a member and there is no sync step, so the
 * page shows the values as they stood when it was built. After that only a click on a link does
 * anything: it hands a URL to the desktop service.
 */
#include "AboutTab.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Lockup.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "SettingsTexts.h"
#include "core/BuildSettings.h"
#include "core/Placeholders.h"

namespace {

constexpr int aboutSpacing = 12;
constexpr int linkSpacing = 18;
constexpr qreal lockupHeight = 46;

// A link to one of the service's pages: its text, which opens the page when clicked.
class PageLink final : public QAbstractButton
{
public:
    explicit PageLink(const QString &text)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Measures with the font set at the time of the call, so the font given after construction
    // counts. Both sides are rounded up so the last pixel column of the text is not cut: a width
    // of 40.2 becomes 41. With the fixed size policy this is the exact size, and so the clickable
    // area.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    // QAbstractButton leaves all drawing to its subclasses, so without this the link would be
    // blank.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Theme::text);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QLabel *mutedText(const QString &text, Wrap wrap)
{
    return textLabel(text, Typeface::font(QFont::Normal, 13), Theme::muted, wrap);
}

} // namespace

AboutTab::AboutTab(Model &model, QWidget *parent)
    : QWidget(parent)
{
    const auto &version = model.services().updates.currentText;
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(linkSpacing);
    // Each path begins with a slash because it is appended directly to the services' origin.
    const std::pair<QString, std::string> pages[] = {
        {qText(settingsTexts::privacy), "/privacy"},
        {qText(settingsTexts::terms), "/terms"},
        {qText(settingsTexts::support), "/support"},
    };
    for (const auto &[title, path] : pages) {
        auto *link = new PageLink(title);
        link->setFont(Typeface::font(QFont::Normal, 13));
        // The finished URL is held by value, as the loop variables are gone by the time of a
        // click. The model is held by reference and must outlive the tab.
        connect(link,
                &QAbstractButton::clicked,
                this,
                [&model, url = model.services().origin + path] {
                    model.services().desktop.openURL(url);
                });
        links->addWidget(link, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, which keeps the links together on the left.
    links->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(aboutSpacing);
    layout->addWidget(new Lockup(lockupHeight));
    layout->addWidget(textLabel(qText(settingsTexts::appName),
                                Typeface::font(QFont::DemiBold, 20),
                                Theme::text,
                                Wrap::no));
    // Without a current version the in-development sentence stands here; otherwise the version is
    // filled into its placeholder.
    layout->addWidget(
        mutedText(qText(version ? fillIn(settingsTexts::version, {{"version", *version}})
                                : std::string(settingsTexts::versionInDevelopment)),
                  Wrap::no));
    layout->addWidget(mutedText(qText(settingsTexts::tagline), Wrap::no));
    layout->addWidget(mutedText(qText(settingsTexts::encryption), Wrap::yes));
    layout->addLayout(links);
    // A string view need not end in a null character, so its length is passed along with its data.
    const std::string_view publisher = buildSettings::publisherName;
    layout->addWidget(
        textLabel(QString::fromUtf8(publisher.data(), static_cast<qsizetype>(publisher.size())),
                  Typeface::font(QFont::Normal, 12),
                  Theme::dim,
                  Wrap::no));
}
