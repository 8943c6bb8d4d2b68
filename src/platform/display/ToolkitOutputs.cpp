/*
 * Blocks the calling thread for two round trips on Qt's Wayland connection, after checking that
 * there is one.
 */
#include "ToolkitOutputs.h"

#include <QGuiApplication>
#include <QThread>

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>

void letToolkitTakeInOutputs()
{
    // The prefix test also admits platform names such as "wayland-egl".
    const auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread()
        || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<wl_display *>(
        native ? native->nativeResourceForIntegration("wl_display") : nullptr);
    if (!display) {
        return;
    }
    wl_display_roundtrip(display);
    // Requests sent while the first trip dispatched its events are answered before this one
    // returns.
    wl_display_roundtrip(display);
}
