/*
 * Takes a typed code and starts with it, by button or by Return. Each edit goes into the model's
 * room, and sync writes the room back into the field and enables the button from the cleaned room.
 * Both ways of starting end in start(), which reads the cleaned room from the model and not the
 * field's text, so the model has to have the edit first.
 */
#include "CodeField.h"

#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "core/Text.h"

namespace {

constexpr int codeFieldSpacing = 8;
constexpr int boxHeight = 40;
constexpr int fieldPadding = 12;
constexpr int buttonPadding = 16;
constexpr qreal codeFieldCornerRadius = 9;
constexpr std::size_t codeLength = 6;

// Opens a painter of its own that ends on return. The start button relies on this, as it opens a
// second painter on the same widget afterwards and Qt allows only one at a time.
void paintBox(QWidget &widget, const QColor &fill)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    Border::paint(painter, widget.rect(), codeFieldCornerRadius, Theme::outline, fill);
}

// The rounded box around the borderless text field.
class FieldBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintBox(*this, Theme::inset); }
};

// "Start": white once the code is complete, muted and disabled before.
class StartButton final : public QAbstractButton
{
public:
    explicit StartButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(qText(menuTexts::start));
        setFont(Typeface::font(QFont::DemiBold, 13));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // A label 33.4 wide gives 34 + 2 * 16 = 66. The height equals that of the field's box, so the
    // two line up.
    QSize sizeHint() const override
    {
        const qreal label = QFontMetricsF(font()).horizontalAdvance(text());
        return {static_cast<int>(std::ceil(label)) + 2 * buttonPadding, boxHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintBox(*this, Theme::control);
        QPainter painter(this);
        // Set after the box has been painted, so a press dims only the label.
        if (isDown()) {
            painter.setOpacity(0.6);
        }
        painter.setFont(font());
        painter.setPen(isEnabled() ? Theme::white : Theme::muted);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

CodeField::CodeField(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_field(new QLineEdit)
    , m_start(new StartButton(this))
{
    auto *box = new FieldBox(this);
    box->setFixedHeight(boxHeight);
    auto *inBox = new QHBoxLayout(box);
    inBox->setContentsMargins(fieldPadding, 0, fieldPadding, 0);
    inBox->addWidget(m_field);

    m_field->setParent(box);
    m_field->setFrame(false);
    // The whole box takes clicks and is the field's place.
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_field->setPlaceholderText(qText(menuTexts::codeExample));
    m_field->setFont(SystemFont::monospaced(QFont::Normal, 16));
    m_field->setAccessibleName(qText(menuTexts::codeField));
    // The transparent base lets the fill of the box behind show through the line edit.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::text);
    palette.setColor(QPalette::PlaceholderText, Theme::dim);
    m_field->setPalette(palette);
    // The filter sees a key before the line edit does, which is how Return can be taken from it.
    m_field->installEventFilter(this);
    // textEdited comes only from the user's edits and not from setText, so text written by the
    // program does not come back here as a new room.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model.setRoom(text.toStdString());
    });
    connect(m_start, &QAbstractButton::clicked, this, &CodeField::start);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(codeFieldSpacing);
    line->addWidget(box, 1);
    line->addWidget(m_start);
}

void CodeField::sync()
{
    showText(*m_field, QString::fromStdString(m_model.room()));
    // Counts graphemes, so a character of several bytes counts once. Longer codes disable the
    // button just as shorter ones do.
    m_start->setEnabled(graphemeCount(m_model.cleanRoom()) == codeLength);
}

bool CodeField::eventFilter(QObject *watched, QEvent *event)
{
    // The type is checked before the cast to a key event. Return true ends the event here; other
    // events go on to the base class and then to the field.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field's own Return: it never reaches the window's default button.
            start();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeField::start()
{
    m_model.start(m_model.cleanRoom(), false);
}
