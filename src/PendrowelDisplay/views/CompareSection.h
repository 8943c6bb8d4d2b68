#pragma once

#include "MenuSection.h"

class Model;
class NumberCard;

// The car's screen did not prove itself: the check number to compare with it before anything is
// sent, and the footer.
class CompareSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit CompareSection(Model &model, QWidget *parent = nullptr);

    void sync() override;
    QAbstractButton *defaultButton() const override;

private:
    Model &m_model;
    NumberCard *m_card;
};
