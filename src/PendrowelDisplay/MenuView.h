#pragma once

#include <QWidget>

class Model;

// The menu's content: what the tray icon's window shows, drawn from the app model.
class MenuView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 360;

    explicit MenuView(Model &model, QWidget *parent = nullptr);

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

private:
    Model &m_model;
};
