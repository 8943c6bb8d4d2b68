#pragma once

#include <functional>

#include <QWidget>

class SetupButton;

// One system permission in the Set-up window: a symbol tile, the permission's title and what it is
// for, and at the right either "Allowed" or an "Open Settings" button that runs `open`. The row's
// border is a hairline once allowed and a control outline while the permission is still needed.
class PermissionRow final : public QWidget
{
    Q_OBJECT

public:
    PermissionRow(const QString &symbol,
                  const QString &title,
                  const QString &text,
                  std::function<void()> open,
                  QWidget *parent = nullptr);

    bool allowed() const { return m_allowed; }

    void setAllowed(bool allowed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_allowedMark;
    SetupButton *m_openSettings;
    bool m_allowed = false;
};
