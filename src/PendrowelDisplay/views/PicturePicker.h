#pragma once

#include <array>

#include <QWidget>

#include "PendrowelDisplay/model/PictureSetting.h"

class Model;
class QAbstractButton;

// The three-way picture control: "Automatic", "Smooth" and "Sharp" as equal segments, the
// model's setting highlighted (and checked for assistive technology); a click sets the model's
// picture.
class PicturePicker final : public QWidget
{
    Q_OBJECT

public:
    explicit PicturePicker(Model &model, QWidget *parent = nullptr);

    void sync();

private:
    Model &m_model;
    std::array<QAbstractButton *, allPictureSettings.size()> m_segments{};
};
