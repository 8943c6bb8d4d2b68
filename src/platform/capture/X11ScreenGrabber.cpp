#include "X11ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "ScreenCaptureService.h"
#include "X11CaptureConnection.h"
#include "XCaptureHandles.h"

namespace {

// A System V shared memory segment mapped into this process. It is marked for removal as soon as
// the server has attached it, so that it goes away with the last user even after a crash.
class ShmSegment
{
public:
    explicit ShmSegment(std::size_t bytes)
        : m_id(shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600))
    {
        if (m_id < 0) {
            throw CaptureError("no shared memory for the screen's pictures");
        }
        void *address = shmat(m_id, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) {
            markForRemoval();
            throw CaptureError("no shared memory for the screen's pictures");
        }
        m_address = static_cast<char *>(address);
    }

    ~ShmSegment()
    {
        markForRemoval();
        shmdt(m_address);
    }

    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;

    int id() const { return m_id; }

    char *address() const { return m_address; }

    void markForRemoval()
    {
        if (!m_removed) {
            shmctl(m_id, IPC_RMID, nullptr);
            m_removed = true;
        }
    }

private:
    int m_id;
    char *m_address = nullptr;
    bool m_removed = false;
};

// The image structure Xlib reads into; its pixels belong to the segment, not to Xlib.
struct ShmImageDeleter
{
    void operator()(XImage *image) const
    {
        image->data = nullptr;
        XDestroyImage(image);
    }
};

using ShmImagePtr = std::unique_ptr<XImage, ShmImageDeleter>;

} // namespace

// The server lets go of the segment (here) before the members unmap it and free the image.
struct X11ScreenGrabber::Shared
{
    ShmImagePtr image;
    std::unique_ptr<ShmSegment> segment;
    XShmSegmentInfo info{};
    bool attached = false;
    Display *display = nullptr;

    ~Shared()
    {
        if (attached) {
            XShmDetach(display, &info);
            XSync(display, False);
        }
    }
};

X11ScreenGrabber::X11ScreenGrabber(X11CaptureConnection &connection, int width, int height)
    : m_connection(connection)
    , m_shared(std::make_unique<Shared>())
{
    Display *display = connection.display();
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    m_shared->display = display;
    m_shared->image.reset(XShmCreateImage(display,
                                          visual,
                                          static_cast<unsigned>(DefaultDepth(display, screen)),
                                          ZPixmap,
                                          nullptr,
                                          &m_shared->info,
                                          static_cast<unsigned>(width),
                                          static_cast<unsigned>(height)));
    XImage *image = m_shared->image.get();
    if (!image || image->bits_per_pixel != 32 || image->byte_order != LSBFirst
        || image->red_mask != 0xFF0000 || image->green_mask != 0xFF00 || image->blue_mask != 0xFF) {
        throw CaptureError("the X screen's pixels are not 32-bit BGRX");
    }
    m_shared->segment = std::make_unique<ShmSegment>(static_cast<std::size_t>(image->bytes_per_line)
                                                     * static_cast<std::size_t>(height));
    m_shared->info.shmid = m_shared->segment->id();
    m_shared->info.shmaddr = image->data = m_shared->segment->address();
    m_shared->info.readOnly = False;
    connection.refusedSinceLastCheck();
    m_shared->attached = XShmAttach(display, &m_shared->info) != 0;
    if (!m_shared->attached || connection.refusedSinceLastCheck()) {
        m_shared->attached = false;
        throw CaptureError("the X server cannot share memory with this program");
    }
    m_shared->segment->markForRemoval();
}

X11ScreenGrabber::~X11ScreenGrabber() = default;

bool X11ScreenGrabber::grab(int x, int y)
{
    RowSpans whole(m_shared->image->height);
    whole.addAll();
    return grab(x, y, whole);
}

bool X11ScreenGrabber::grab(int x, int y, const RowSpans &rows)
{
    Display *display = m_connection.display();
    XImage *whole = m_shared->image.get();
    for (const RowSpan &span : rows.spans()) {
        // A band as wide as the picture has its rows as far apart as the picture's, so the
        // server writes it straight into place: an image of the band over the same memory.
        const ShmImagePtr band(XShmCreateImage(
            display,
            DefaultVisual(display, DefaultScreen(display)),
            static_cast<unsigned>(whole->depth),
            ZPixmap,
            whole->data + static_cast<std::ptrdiff_t>(span.begin) * whole->bytes_per_line,
            &m_shared->info,
            static_cast<unsigned>(whole->width),
            static_cast<unsigned>(span.end - span.begin)));
        // XShmGetImage waits for its reply, so a refusal is known when it returns.
        if (!band
            || XShmGetImage(display,
                            DefaultRootWindow(display),
                            band.get(),
                            x,
                            y + span.begin,
                            AllPlanes)
                == 0
            || m_connection.isBroken()) {
            return false;
        }
    }
    return !m_connection.isBroken();
}

BgrxImage X11ScreenGrabber::image() const
{
    const XImage *image = m_shared->image.get();
    return {reinterpret_cast<std::uint8_t *>(image->data),
            image->bytes_per_line,
            image->width,
            image->height};
}
