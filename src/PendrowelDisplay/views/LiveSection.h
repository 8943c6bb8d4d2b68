#pragma once

#include "MenuSection.h"

class ArrangementDiagram;
class Inset;
class Model;
class PicturePicker;
class QLabel;
class StrengthBars;
class TouchRow;

// A session is sending: where the picture goes, how good the connection is, the optional details
// and notice, the picture and touch controls, "End Display" and, on mains power with the lid open,
// the tip about closing the lid. The power and lid state is read at each redraw.
class LiveSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit LiveSection(Model &model, QWidget *parent = nullptr);

    void sync() override;

private:
    void arrange();

    Model &m_model;
    Inset *m_deviceCard;
    QLabel *m_deviceText;
    Inset *m_displayCard;
    ArrangementDiagram *m_diagram;
    QLabel *m_arrangement;
    StrengthBars *m_bars;
    QLabel *m_strengthWords;
    QLabel *m_pictureWords;
    QAbstractButton *m_details;
    QLabel *m_detailText;
    QWidget *m_notice;
    QLabel *m_noticeText;
    PicturePicker *m_picture;
    TouchRow *m_touch;
    QWidget *m_lidTip;
};
