#pragma once

#include <string>

#include <QWidget>

class Model;

// The Settings window's content: a sidebar of tabs and the chosen tab's page.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsView(Model &model, QWidget *parent = nullptr);

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

    // The window-local tab, by its title; an unknown title shows the Display tab.
    void setTab(std::string tab);

private:
    Model &m_model;
};
