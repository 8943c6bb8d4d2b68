#pragma once

#include <QStringList>
#include <QWidget>

// A numbered list: "01", "02", … in a narrow column, each beside its item's text, which wraps.
// Number and text share their first baseline. An empty list takes no room.
class Steps final : public QWidget
{
    Q_OBJECT

public:
    explicit Steps(const QStringList &items, QWidget *parent = nullptr);
};
