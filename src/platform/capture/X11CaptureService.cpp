/*
 * Answers what can be captured on an X server and makes the streams that capture it. The list of
 * displays comes from the display server given, while a connection of its own only tests whether
 * capture is possible.
 */
#include "X11CaptureService.h"

#include "X11CaptureConnection.h"
#include "X11CaptureStream.h"
#include "X11ScreenQueries.h"

X11CaptureService::X11CaptureService(DisplayServer &displays)
    : X11CaptureService(displays, Options{})
{}

X11CaptureService::X11CaptureService(DisplayServer &displays, Options options)
    : m_displays(displays)
    , m_options(std::move(options))
{}

ShareableContent X11CaptureService::shareableContent()
{
    // Opened for the checks alone and closed on return; streams open their own.
    const auto connection = X11CaptureConnection::open(m_options.displayName);
    if (!connection) {
        return {.error = connection.reason()};
    }
    if (const Refusable<> capturable = checkExtensions(**connection); !capturable) {
        return {.error = capturable.reason()};
    }
    ShareableContent content;
    for (const DisplayId id : m_displays.onlineDisplays()) {
        const RectF bounds = m_displays.bounds(id);
        content.displays.push_back({id, bounds.width, bounds.height});
    }
    return content;
}

std::unique_ptr<CaptureStream>
X11CaptureService::makeStream(DisplayId display,
                              const StreamConfiguration &configuration,
                              CaptureSink &sink)
{
    // Nothing is connected or checked yet: a missing server or bad settings show up as a
    // CaptureError from startCapture().
    return std::make_unique<X11CaptureStream>(m_options.displayName, display, configuration, sink);
}
