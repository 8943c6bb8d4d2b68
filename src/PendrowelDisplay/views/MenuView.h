#pragma once

#include <array>

#include <QWidget>

#include "core/CancelToken.h"

class MenuHeader;
class MenuSection;
class Model;
class UpdateBanner;

// The menu's content: what the tray icon's window shows, drawn from the app model. It holds no
// state of its own beyond what runs while it is shown: the search for a waiting car, and linking
// whenever nothing is linked.
class MenuView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 360;

    explicit MenuView(Model &model, QWidget *parent = nullptr);
    ~MenuView() override;

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum Section {
        linking,
        waiting,
        idle,
        connecting,
        compare,
        live,
        sectionCount
    };

    Section chosenSection() const;
    // While shown: linking starts again whenever the linked count falls to 0.
    void followLinkedCount();

    Model &m_model;
    MenuHeader *m_header;
    UpdateBanner *m_banner;
    std::array<MenuSection *, sectionCount> m_sections{};
    bool m_shown = false;
    int m_lastLinkedCount = 0;
    CancelToken m_watch; // ends the search for a waiting car
};
