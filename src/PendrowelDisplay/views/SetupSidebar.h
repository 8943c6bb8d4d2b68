#pragma once

#include <functional>
#include <string>

#include <QWidget>

class SetupStep;

// The Set-up window's left column on the inset colour: the word mark, the three steps, and at
// the bottom the terms line, whose "Terms of Use" opens the service's terms page through `open`.
class SetupSidebar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 250;

    SetupSidebar(const std::string &origin,
                 std::function<void(const std::string &url)> open,
                 QWidget *parent = nullptr);

    // Step 1 is done once a car screen is linked, step 2 once both permissions are given; step 3
    // never is.
    void setProgress(bool linked, bool allowed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SetupStep *m_linkStep;
    SetupStep *m_allowStep;
};
