#pragma once

#include "MenuSection.h"

class Model;
class QLabel;

// A start is under way: a spinner, what is being set up, Cancel and the footer.
class ConnectingSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit ConnectingSection(Model &model, QWidget *parent = nullptr);

    void sync() override;

private:
    Model &m_model;
    QLabel *m_sentence;
};
