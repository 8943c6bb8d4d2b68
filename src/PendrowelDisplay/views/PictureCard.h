#pragma once

#include <QAbstractButton>

#include "PendrowelDisplay/model/PictureSetting.h"

class SettingsCell;

// One choice of the picture setting in the Display tab: a round mark, the case's title and its
// note, over the whole padded row. The chosen card (checked) shows a blue mark with a white dot,
// the others a dim ring. A click emits clicked() even on the chosen card; checking follows the
// owner.
class PictureCard final : public QAbstractButton
{
    Q_OBJECT

public:
    PictureCard(PictureSetting picture, const QString &note, bool last, QWidget *parent = nullptr);

    PictureSetting picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    PictureSetting m_picture;
};
