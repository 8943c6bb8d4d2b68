#pragma once

#include <QWidget>

class Model;
class QAbstractButton;
class QLabel;

// The menu's top line: the logo mark and the product's name, then either the live badge (while a
// session sends and no check number waits) or the settings button.
class MenuHeader final : public QWidget
{
    Q_OBJECT

public:
    // `lineWidth`: the header's fixed width, which a long car name in the badge must not exceed.
    MenuHeader(Model &model, int lineWidth, QWidget *parent = nullptr);

    void sync();

private:
    Model &m_model;
    int m_badgeTextWidth; // the most the badge's text may take
    QWidget *m_badge;
    QLabel *m_badgeText;
    QAbstractButton *m_settings;
};
