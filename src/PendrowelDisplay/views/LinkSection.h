#pragma once

#include "MenuSection.h"

class CodeBox;
class CodeField;
class Inset;
class Model;
class NumberCard;
class QLabel;

// Linking this computer with the phone: the QR code to scan and the attempt's status, or the
// number to compare once the phone has answered; below, the typed-code start, where to get the
// phone app, and Quit.
class LinkSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit LinkSection(Model &model, QWidget *parent = nullptr);

    void sync() override;
    QAbstractButton *defaultButton() const override;

private:
    Model &m_model;
    QLabel *m_title;
    NumberCard *m_numberCard;
    Inset *m_codeCard;
    CodeBox *m_codeBox;
    QWidget *m_statusLine;
    QLabel *m_status;
    QAbstractButton *m_tryAgain;
    CodeField *m_codeField;
    // Why a start from the code field ended, as the idle section says it.
    QLabel *m_endStatus;
    QLabel *m_endDetail;
};
