/*
 * Offers the compositor's virtual monitors for capture and makes the streams that capture them.
 * Both go through the display server, which is borrowed and must outlive this object.
 */
#include "MutterCaptureService.h"

#include "MutterCaptureStream.h"
#include "platform/display/MutterDisplayServer.h"

MutterCaptureService::MutterCaptureService(MutterDisplayServer &displays)
    : m_displays(displays)
{}

ShareableContent MutterCaptureService::shareableContent()
{
    // An unreachable compositor is reported as an error text, which tells it apart from a desktop
    // that has no displays.
    if (!m_displays.desktop()) {
        return {.error = "GNOME's compositor does not answer on the session bus"};
    }
    ShareableContent content;
    for (const DisplayId id : m_displays.onlineDisplays()) {
        const RectF bounds = m_displays.bounds(id);
        content.displays.push_back({id, bounds.width, bounds.height});
    }
    return content;
}

std::unique_ptr<CaptureStream>
MutterCaptureService::makeStream(DisplayId display,
                                 const StreamConfiguration &configuration,
                                 CaptureSink &sink)
{
    // The desktop may be null here; the stream then throws from startCapture, not on creation.
    return std::make_unique<MutterCaptureStream>(m_displays.desktop(),
                                                 display,
                                                 configuration,
                                                 sink);
}
