// The model's windows, offscreen: shown and closed by key through the model, which announces each
// show and hands itself to the content factories. The windows' own rules are in AppWindowsTest.
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "support/ModelFixture.h"

namespace {

class ModelWindows : public testing::Test
{
protected:
    void SetUp() override { fixture.defaults->set("setupDone", true); }

    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->hide();
        }
    }

    ModelFixture fixture;
    Model model{fixture.services()};
};

TEST_F(ModelWindows, ShowingAnnouncesTheWindowAndClosingHidesIt)
{
    QSignalSpy shown(&model, &Model::windowShown);
    model.show("settings");
    model.show("settings");
    EXPECT_EQ(shown.size(), 2);
    QWidget *settings = model.windows().window("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());

    model.close("settings");
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(model.windows().window("settings"), settings);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ModelWindows, TheContentFactoriesAreGivenTheModel)
{
    const Model *given = nullptr;
    model.setWindowContent(AppWindows::Kind::setup, [&given](Model &asked) {
        given = &asked;
        return std::make_unique<QLabel>();
    });
    model.show("setup");
    EXPECT_EQ(given, &model);
    EXPECT_NE(model.windows().window("setup")->findChild<QLabel *>(), nullptr);
}

} // namespace
