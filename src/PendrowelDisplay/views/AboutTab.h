#pragma once

#include <QWidget>

class Model;

// The Settings window's About tab: the word mark, the name and version, what the program is, the
// service's pages and the publisher. Nothing here changes with the model.
class AboutTab final : public QWidget
{
    Q_OBJECT

public:
    explicit AboutTab(Model &model, QWidget *parent = nullptr);
};
