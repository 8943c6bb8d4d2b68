#pragma once

#include <QWidget>

class Model;
class QAbstractButton;
class QLabel;

// The release on offer and its "Update" button, shown under the header while nothing is starting,
// sending or waiting for a check number; while it installs, only what happens next.
class UpdateBanner final : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateBanner(Model &model, QWidget *parent = nullptr);

    // Also shows or hides the banner.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Model &m_model;
    QLabel *m_title;
    QLabel *m_note;
    QAbstractButton *m_update;
};
