#pragma once

#include <QWidget>

class Model;

// The last rows of most menu sections: a rule, then what this computer is linked with and Quit.
class MenuFooter final : public QWidget
{
    Q_OBJECT

public:
    explicit MenuFooter(Model &model, QWidget *parent = nullptr);
};
