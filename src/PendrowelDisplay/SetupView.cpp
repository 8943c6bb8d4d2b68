/*
 * Connects the model's changed signal to the view's sync().
 */
#include "SetupView.h"

#include "Model.h"

SetupView::SetupView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    connect(&m_model, &Model::changed, this, &SetupView::sync);
}

void SetupView::sync() {}
