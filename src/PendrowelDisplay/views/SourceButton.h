#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "PendrowelDisplay/kit/KitButton.h"
#include "TolvoStream/sources/DeviceSource.h"

class QVBoxLayout;

// The Display tab's source button: the chosen source's name on one line, cut short beyond its
// room, and an up-and-down chevron, in the outline style, at most 190 wide with its label. Named
// "Source" for assistive technology.
class SourceButton final : public KitButton
{
    Q_OBJECT

public:
    static constexpr int widestLabel = 190;

    explicit SourceButton(QWidget *parent = nullptr);

    // The name shown; changes the button only when it differs.
    void setSourceName(const QString &name);

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintFace(QPainter &painter) const override;
};

// The list of picture sources under the source button, as a popup: one row per option with a
// checkmark on the chosen one. A choice, a click outside, or a press on the source button closes
// it; a press on the button is kept from reaching the button, so that it does not open the list
// again.
class SourceList final : public QWidget
{
    Q_OBJECT

public:
    using Choose = std::function<void(const std::string &id)>;
    using Closed = std::function<void()>;

    SourceList(QWidget &anchor, Choose choose, Closed closed);

    // Rebuilds the rows when the options or the chosen one changed.
    void setOptions(const std::vector<DeviceSource::Device> &options, const std::string &chosen);
    // Opens the list under its anchor, or closes it.
    void setOpen(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget &m_anchor;
    Choose m_choose;
    Closed m_closed;
    QVBoxLayout *m_rows;
    std::vector<DeviceSource::Device> m_options;
    std::string m_chosen;
    bool m_built = false;
};
