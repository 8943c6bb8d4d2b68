/*
 * Connects the model's changed signal to sync(), starting when the view is made.
 */
#include "SettingsView.h"

#include "Model.h"

SettingsView::SettingsView(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    connect(&m_model, &Model::changed, this, &SettingsView::sync);
}

void SettingsView::sync() {}

void SettingsView::setTab(std::string) {}
