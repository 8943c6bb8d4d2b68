/*
 * Turns what changes on one monitor into NV12 pictures. A tick first drains the X events, then
 * follows the monitor if the layout changed, looks at the pointer, and collects the rows to read
 * again. If nothing changed it reports idle; otherwise it grabs those rows, draws the pointer over
 * them and converts the result. The unread rows and the changed flag outlive a skipped tick and
 * are cleared only once their work is done, so a skip delays a change but does not lose it.
 */
#include "X11Capturer.h"

#include <array>
#include <chrono>

#include "ScreenSamples.h"
#include "X11CaptureConnection.h"
#include "X11ScreenChanges.h"
#include "X11ScreenGrabber.h"
#include "X11ScreenQueries.h"

namespace {

const char *const connectionBroke = "the connection to the X server broke";
const char *const pictureRefused = "the X server did not hand out the display's picture";

// Between pictures only the rows that the server reports drawn in are read again. The server's
// account of drawing is what every picture rests on then; a whole read this often puts right
// whatever drawing it might not have reported.
constexpr auto wholeReadInterval = std::chrono::seconds(1);

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap: one ending
// at x = 100 and one starting at x = 100 give false.
bool overlaps(PixelRect a, PixelRect b)
{
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

} // namespace

X11Capturer::X11Capturer(std::unique_ptr<X11CaptureConnection> connection,
                         DisplayId display,
                         const StreamConfiguration &configuration)
    : m_connection(std::move(connection))
    , m_display(display)
    , m_configuration(configuration)
    , m_pool(configuration.queueDepth + 1)
{
    const auto rect = monitorRect(*m_connection, m_display);
    if (!rect) {
        throw CaptureError("the display to capture is not on the X screen");
    }
    m_rect = *rect;
    m_changes = std::make_unique<X11ScreenChanges>(*m_connection);
    resize(m_rect.width, m_rect.height);
    // The new grabber's memory holds nothing of the screen yet, so the first picture has to read
    // every row.
    m_unread.addAll();
    if (m_configuration.showsCursor) {
        m_cursor = cursorImage(*m_connection);
        m_pointer = pointerPosition(*m_connection);
    }
}

X11Capturer::~X11Capturer() = default;

X11Capturer::Tick X11Capturer::tick()
{
    // Cleared before picture() looks at the claims: clearing afterwards could wipe out a release
    // that came in between, and the next wait would sleep through it.
    m_claims->clearReleases();
    const X11ScreenChanges::Seen seen = m_changes->take(m_rect);
    if (seen.layout && !locate()) {
        return {.stopped = displayRemoved};
    }
    const bool pointerChanged = m_configuration.showsCursor && noticeCursor(seen.cursorShape);
    if (m_connection->isBroken()) {
        return {.stopped = connectionBroke};
    }
    for (const PixelRect &drawn : seen.drawn) {
        m_unread.add(drawn.y, drawn.bottom());
    }
    // Keeps an earlier true, so a change whose picture was skipped is tried again even if nothing
    // new was drawn.
    m_changed = m_changed || !seen.drawn.empty() || pointerChanged;
    if (!m_changed) {
        return {.sample = screenSample(frameStatus::idle, nullptr)};
    }
    return picture();
}

void X11Capturer::waitForActivity(std::chrono::steady_clock::time_point deadline, int wake)
{
    // The claims' descriptor ends the wait when a consumer lets go, so a picture skipped for that
    // reason need not wait for the deadline.
    const std::array<int, 2> wakes{wake, m_claims->descriptor()};
    m_connection->waitForEvent(deadline, wakes);
}

bool X11Capturer::locate()
{
    const auto rect = monitorRect(*m_connection, m_display);
    if (!rect) {
        return false;
    }
    // A move without a new size keeps the grabber, but its rows then show another part of the
    // screen, so all are marked unread in either case.
    if (*rect != m_rect) {
        if (rect->width != m_rect.width || rect->height != m_rect.height) {
            resize(rect->width, rect->height);
        }
        m_rect = *rect;
        m_unread.addAll();
        m_changed = true;
    }
    return true;
}

void X11Capturer::resize(int width, int height)
{
    m_grabber.reset(); // its shared memory goes before the new picture's comes
    m_grabber = std::make_unique<X11ScreenGrabber>(*m_connection, width, height);
    m_unread = RowSpans(height);
    m_pointerRows = RowSpans(height);
}

bool X11Capturer::pointerOver(const std::optional<PixelPoint> &position) const
{
    if (!position) {
        return false;
    }
    // Without a picture of the pointer its position counts as one pixel. With one, the hot spot is
    // subtracted: a pointer at x = 100 with hotX 4 and width 24 covers 96 up to 120, and so
    // reaches a monitor that starts at 110.
    const int width = m_cursor ? m_cursor->width : 1;
    const int height = m_cursor ? m_cursor->height : 1;
    const int hotX = m_cursor ? m_cursor->hotX : 0;
    const int hotY = m_cursor ? m_cursor->hotY : 0;
    return overlaps({position->x - hotX, position->y - hotY, width, height}, m_rect);
}

bool X11Capturer::noticeCursor(bool shapeChanged)
{
    bool changed = false;
    if (shapeChanged) {
        m_cursor = cursorImage(*m_connection);
        changed = pointerOver(m_pointer);
    }
    const auto pointer = pointerPosition(*m_connection);
    if (pointer.has_value() != m_pointer.has_value()
        || (pointer && (pointer->x != m_pointer->x || pointer->y != m_pointer->y))) {
        // Both places count: leaving the monitor needs a picture without the pointer, entering it
        // one with it. Moves wholly outside change nothing. m_pointer must still hold the old
        // position here.
        changed = changed || pointerOver(m_pointer) || pointerOver(pointer);
        m_pointer = pointer;
    }
    return changed;
}

X11Capturer::Tick X11Capturer::picture()
{
    if (m_claims->claimed() >= claimedAtMost) {
        return {};
    }
    const std::shared_ptr<Nv12Buffer> target =
        m_pool.acquire(m_configuration.pixelsWide, m_configuration.pixelsHigh);
    if (!target) {
        return {};
    }
    target->setClaims(m_claims);
    const auto now = std::chrono::steady_clock::now();
    // Reached only when something changed, so a still monitor is not read again just because the
    // interval has passed.
    if (now - m_wholeReadAt >= wholeReadInterval) {
        m_unread.addAll();
    }
    // The pointer drawn into the last picture goes with its rows.
    RowSpans changed = m_unread;
    changed.add(m_pointerRows);
    if (!m_grabber->grab(m_rect.x, m_rect.y, changed)) {
        if (m_connection->isBroken()) {
            return {.stopped = connectionBroke};
        }
        // The monitor may have changed since the last look; a second refusal ends the capture.
        const PixelRect before = m_rect;
        if (!locate()) {
            return {.stopped = displayRemoved};
        }
        // A changed rectangle made locate() mark all rows, so the retry reads a whole picture at
        // the new place. If the rectangle is the same, a retry would ask for the same area, so
        // none is made.
        changed = m_unread;
        if (m_rect == before || !m_grabber->grab(m_rect.x, m_rect.y, changed)) {
            return {.stopped = m_connection->isBroken() ? connectionBroke : pictureRefused};
        }
    }
    // Tested before the pointer's rows are added below, because only rows read from the server
    // count towards a whole read.
    if (changed.all()) {
        m_wholeReadAt = now;
    }
    // Cleared only after a successful grab; the returns above leave the rows marked.
    m_unread.clear();
    m_pointerRows.clear();
    BgrxImage image = m_grabber->image();
    if (m_configuration.showsCursor && m_cursor && m_pointer) {
        // From root window to monitor pixels: a pointer at x = 2000 on a monitor that starts at
        // 1920 gets hotX 80.
        const int hotX = m_pointer->x - m_rect.x;
        const int hotY = m_pointer->y - m_rect.y;
        drawCursor(image, *m_cursor, hotX, hotY);
        // Remembered so that the next grab wipes the pointer out. With hotY 50, a cursor hot spot
        // of 4 and height 24, these are rows 46 up to 70. They also join the rows to convert, as
        // the pointer may now lie on rows that were not read.
        m_pointerRows.add(hotY - m_cursor->hotY, hotY - m_cursor->hotY + m_cursor->height);
        changed.add(m_pointerRows);
    }
    m_converter.convert(image, *target, changed);
    m_changed = false;
    return {.sample = screenSample(frameStatus::complete, target)};
}
