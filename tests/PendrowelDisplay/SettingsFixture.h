#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/SettingsTab.h"
#include "PendrowelDisplay/views/SettingsView.h"
#include "support/ModelFixture.h"
#include "support/VisibleTexts.h"
#include "support/WidgetPicture.h"

// A Settings view on a model over simulated services, made by each test once it has set the
// services up. The owner has been through set-up, so that no Set-up window comes up on its own.
class SettingsTest : public ::testing::Test
{
protected:
    SettingsTest() { fixture.defaults->set(StoredSettings::setupDoneKey, true); }

    ~SettingsTest() override
    {
        view.reset();
        fixture.settle(model);
    }

    // The model and its view on `tab`, not shown.
    SettingsView &makeView(SettingsTab tab = SettingsTab::display)
    {
        if (!model) {
            model = std::make_unique<Model>(fixture.services());
        }
        view = std::make_unique<SettingsView>(*model);
        view->setTab(tab);
        return *view;
    }

    // Lets the layouts take in what changed, as the event loop would before the next paint: a
    // card that grew asks its parents again through posted layout requests.
    void settleLayouts()
    {
        for (int pass = 0; pass < 8; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    std::vector<std::string> texts()
    {
        settleLayouts();
        return visibleTexts(*view);
    }

    QImage shot()
    {
        settleLayouts();
        return picture(*view);
    }

    // The chosen tab's texts, without the sidebar's.
    std::vector<std::string> tabTexts()
    {
        std::vector<std::string> all = texts();
        std::erase_if(all, [](const std::string &text) {
            return std::ranges::any_of(allSettingsTabs,
                                       [&](SettingsTab tab) { return title(tab) == text; });
        });
        return all;
    }

    bool shows(const std::string &text)
    {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // The shown button, of any kind, named `name` by its text or its accessible name.
    template<class Button = QAbstractButton>
    Button *button(const QString &name)
    {
        for (Button *found : view->findChildren<Button *>()) {
            if ((found->text() == name || found->accessibleName() == name)
                && found->isVisibleTo(view.get())) {
                return found;
            }
        }
        return nullptr;
    }

    // The capture devices present from now on, by id and name.
    void plug(const std::vector<std::pair<std::string, std::string>> &devices)
    {
        fixture.captureDevices.devices.clear();
        for (const auto &[id, name] : devices) {
            fixture.captureDevices.devices.push_back({.info = {.id = id,
                                                               .name = name,
                                                               .modelID = {},
                                                               .connected = true,
                                                               .hasVideo = true,
                                                               .hasSound = false}});
        }
    }

    ModelFixture fixture;
    std::unique_ptr<Model> model;
    std::unique_ptr<SettingsView> view;
};
