/*
 * Shows a titled band of equal segments, one for each entry of allPictureSettings, and ties them
 * to the model in both directions. A click goes to Model::setPicture and changes nothing on screen
 * by itself. The highlight is set only in sync, which reads the setting back from the model. The
 * constructor does not call sync, so no segment is highlighted until the owner does.
 */
#include "PicturePicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"

namespace {

constexpr int picturePickerSpacing = 8;
constexpr int segmentSpacing = 4;
constexpr int linePadding = 3;
constexpr qreal lineRadius = 9;
constexpr int segmentHeight = 30;
constexpr qreal segmentRadius = 7;

// One segment: its title, bold and white on the selected colour while it is the setting. It
// shows the model's choice; a click asks the model and leaves the look to the next redraw.
class Segment final : public QAbstractButton
{
public:
    Segment(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFixedHeight(segmentHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // A hint of zero width keeps the title's length out of the layout; with the equal stretch
    // factors, long and short titles get the same width.
    QSize sizeHint() const override { return {0, segmentHeight}; }

protected:
    // Without this, a click would toggle the segment before the model had answered, and a second
    // click on the current one would switch it off.
    void nextCheckState() override {}

    bool hitButton(const QPoint &pos) const override
    {
        // Follows the painted shape, so a click in the corner outside the curve does not count.
        return Shapes::rounded(rect(), segmentRadius).contains(pos);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool current = isChecked();
        // The other segments paint no background and let the band show through.
        if (current) {
            painter.fillPath(Shapes::rounded(rect(), segmentRadius), Theme::selected);
        }
        painter.setFont(SystemFont::font(current ? QFont::DemiBold : QFont::Medium, 13));
        painter.setPen(current ? Theme::white : Theme::muted);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The rounded band the segments sit on.
class SegmentLine final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::rounded(rect(), lineRadius), Theme::inset);
    }
};

} // namespace

PicturePicker::PicturePicker(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(picturePickerSpacing);
    column->addWidget(textLabel(qText(menuTexts::picture),
                                Typeface::font(QFont::Medium, 13),
                                Theme::text,
                                Wrap::no));

    auto *line = new SegmentLine(this);
    auto *segments = new QHBoxLayout(line);
    segments->setContentsMargins(linePadding, linePadding, linePadding, linePadding);
    segments->setSpacing(segmentSpacing);
    // The index links the two arrays: m_segments[index] stands for allPictureSettings[index], and
    // sync relies on the same order.
    for (std::size_t index = 0; index < allPictureSettings.size(); ++index) {
        const PictureSetting setting = allPictureSettings[index];
        auto *segment = new Segment(qText(title(setting)), line);
        // The setting is captured by value because the loop variable is gone by the time of a
        // click.
        connect(segment, &QAbstractButton::clicked, this, [this, setting] {
            m_model.setPicture(setting);
        });
        // In a band 314 pixels wide, three segments share 314 - 2 * 3 - 2 * 4 = 300 pixels, 100
        // each.
        segments->addWidget(segment, 1);
        m_segments[index] = segment;
    }
    column->addWidget(line);
}

void PicturePicker::sync()
{
    for (std::size_t index = 0; index < allPictureSettings.size(); ++index) {
        // The change comes from the model, so listeners to toggled() are not told of it as if the
        // user had made it.
        const QSignalBlocker blocker(m_segments[index]);
        // The segments are not exclusive among themselves, so the old one has to be unchecked here
        // as well as the new one checked.
        m_segments[index]->setChecked(allPictureSettings[index] == m_model.picture());
    }
}
