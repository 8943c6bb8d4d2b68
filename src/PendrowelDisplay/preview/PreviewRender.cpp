/*
 * Turns each named state into a PNG file by building a fresh model, filling it, making its view
 * and painting that off screen. The view makers bring a view up to date with the model before
 * fixing its size, because the picture takes its size from the view. A failure in encoding or
 * saving one picture is reported on its line, and the loop goes on to the next state.
 */
#include "PreviewRender.h"

#include <algorithm>
#include <ostream>

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

#include "PendrowelDisplay/kit/LayOut.h"
#include "PendrowelDisplay/model/AppWindows.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/MenuView.h"
#include "PendrowelDisplay/views/SettingsView.h"
#include "PendrowelDisplay/views/SetupView.h"

namespace {

// 96 dots per inch, the screen's: texts sized in points come out at their size in points.
constexpr int dotsPerMeter = 3780;

bool save(const QByteArray &png, const std::filesystem::path &file)
{
    // Written whole or not at all: a failed write leaves no part of a picture behind.
    QSaveFile saved(QString::fromStdString(file.string()));
    // The checks run from left to right and stop at the first failure. A short write counts as
    // one, so commit(), which puts the file in place, is reached only with every byte written.
    return saved.open(QIODevice::WriteOnly) && saved.write(png) == png.size() && saved.commit();
}

} // namespace

std::unique_ptr<QWidget> preview::menu(Model &model)
{
    auto view = std::make_unique<MenuView>(model);
    // Content, width and style all affect the height, so they are settled before it is measured.
    view->sync();
    view->setFixedWidth(MenuView::width);
    view->ensurePolished();
    const int height = view->hasHeightForWidth() ? view->heightForWidth(MenuView::width)
                                                 : view->sizeHint().height();
    // A view with nothing in it still makes a picture, one point high.
    view->setFixedHeight(std::max(height, 1));
    return view;
}

std::function<std::unique_ptr<QWidget>(Model &)> preview::settings(SettingsTab tab)
{
    // The tab is copied into the function, which is called later, once the model exists.
    return [tab](Model &model) -> std::unique_ptr<QWidget> {
        auto view = std::make_unique<SettingsView>(model);
        view->setTab(tab);
        view->sync();
        view->setFixedSize(AppWindows::settingsSize);
        return view;
    };
}

std::unique_ptr<QWidget> preview::setup(Model &model)
{
    auto view = std::make_unique<SetupView>(model);
    view->sync();
    view->setFixedSize(AppWindows::setupSize);
    return view;
}

std::optional<QByteArray> preview::png(QWidget &view)
{
    layOut(view);
    // A view of 300 by 200 points gets 600 by 400 pixels. The device pixel ratio set below lets
    // the view still paint in points.
    QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.setDevicePixelRatio(scale);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new image holds undefined pixels, so it has to be cleared before the view is painted over
    // it.
    image.fill(Qt::transparent);
    view.render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png;
}

void preview::renderAll(const std::vector<State> &states,
                        const std::filesystem::path &folder,
                        std::ostream &out)
{
    for (const State &state : states) {
        // The order matters: the model stands on the services and the view on the model, and
        // leaving the loop body destroys them in reverse. The state is set before the view is
        // made, so the view starts from finished values.
        PreviewServices services(state.conditions);
        Model model(services.services());
        state.set(model);
        const std::unique_ptr<QWidget> view = state.view(model);
        const std::optional<QByteArray> picture = png(*view);
        const bool saved = picture && save(*picture, folder / (state.name + ".png"));
        out << (saved ? "rendered " : "could not render ") << state.name << std::endl;
    }
}
