#pragma once

#include <QWidget>

class Model;
class QLabel;
class Switch;

// The Settings window's Connection tab: relay only and the test picture, then the model's last
// numbers in a selectable box and the way to the log file.
class ConnectionTab final : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionTab(Model &model, QWidget *parent = nullptr);

    void sync();

private:
    Model &m_model;
    Switch *m_relayOnly;
    Switch *m_testPicture;
    QLabel *m_numbers;
};
