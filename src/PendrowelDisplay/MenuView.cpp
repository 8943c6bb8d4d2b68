/*
 * Lays out the menu's fixed-width content and connects the model's changed() to sync(), which the
 * constructor also calls once.
 */
#include "MenuView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Model.h"

MenuView::MenuView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Pendrowel Display"), this));
    connect(&m_model, &Model::changed, this, &MenuView::sync);
    sync();
}

void MenuView::sync() {}
