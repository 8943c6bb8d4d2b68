#pragma once

#include "MenuSection.h"

class CodeEntry;
class Model;
class QLabel;
class Row;
class Switch;

// Linked, but no car screen waits: how to bring one up and why the last attempt ended, the code
// entry, the stay-ready switch and the footer.
class IdleSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit IdleSection(Model &model, QWidget *parent = nullptr);

    void sync() override;

private:
    Model &m_model;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_detail;
    CodeEntry *m_codeEntry;
    Switch *m_stayReady;
    Row *m_stayReadyRow;
};
