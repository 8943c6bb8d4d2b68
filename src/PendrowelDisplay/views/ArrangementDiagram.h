#pragma once

#include <vector>

#include <QWidget>

// Where the car's screen stands beside this computer: the car box and the smaller "This computer"
// box side by side, bottoms aligned, centred in a band 74 high across the full width. A decoration:
// assistive technology reads the sentence beside it instead.
class ArrangementDiagram final : public QWidget
{
    Q_OBJECT

public:
    enum class Box {
        car,
        mac,
    };

    explicit ArrangementDiagram(QWidget *parent = nullptr);

    // The boxes from left to right.
    void setBoxes(std::vector<Box> boxes);

    // The boxes for the car's side of the main display ("right", "left", "bottom" or "top"); with
    // the lid closed the car's screen is the only one.
    static std::vector<Box> boxesFor(bool lidClosed, const std::string &carSide);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Box> m_boxes;
};
