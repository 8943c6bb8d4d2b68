#pragma once

#include <QWidget>

class Model;

// The Set-up window's content: the steps a new owner goes through once.
class SetupView final : public QWidget
{
    Q_OBJECT

public:
    explicit SetupView(Model &model, QWidget *parent = nullptr);

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

private:
    Model &m_model;
};
