// Measures what one captured frame costs on the X server at $DISPLAY: reading the screen through
// shared memory, drawing the pointer in and converting to NV12, at the picture's own size and
// scaled to half, against a plain XGetImage loop of the same area in the same run.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/capture/CursorImage.h"
#include "platform/capture/Nv12Buffer.h"
#include "platform/capture/Nv12Converter.h"
#include "platform/capture/X11CaptureConnection.h"
#include "platform/capture/X11ScreenGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int warmUpFrames = 20;
constexpr auto measureFor = std::chrono::seconds(2);

struct ImageDeleter
{
    void operator()(XImage *image) const { XDestroyImage(image); }
};

using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

struct Size
{
    int width = 0;
    int height = 0;
};

// Milliseconds per frame of `frame`, run for a while after a few frames to warm up.
double millisecondsPerFrame(const std::function<void()> &frame)
{
    for (int i = 0; i < warmUpFrames; ++i) {
        frame();
    }
    int frames = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < measureFor) {
        frame();
        ++frames;
        now = Clock::now();
    }
    return std::chrono::duration<double, std::milli>(now - start).count() / frames;
}

// The pointer as a 24 × 24 arrow-sized block of half-transparent black.
CursorImage pointer()
{
    return {24, 24, 0, 0, std::vector<std::uint32_t>(24 * 24, 0x80000000)};
}

void measure(X11CaptureConnection &connection, Size size)
{
    Display *display = connection.display();
    const double plain = millisecondsPerFrame([&] {
        const ImagePtr image(XGetImage(display,
                                       DefaultRootWindow(display),
                                       0,
                                       0,
                                       static_cast<unsigned>(size.width),
                                       static_cast<unsigned>(size.height),
                                       AllPlanes,
                                       ZPixmap));
    });

    X11ScreenGrabber grabber(connection, size.width, size.height);
    const double read = millisecondsPerFrame([&] { grabber.grab(0, 0); });
    const CursorImage cursor = pointer();
    const auto captured = [&](Size target) {
        Nv12Buffer picture(target.width, target.height);
        Nv12Converter converter;
        return millisecondsPerFrame([&] {
            grabber.grab(0, 0);
            BgrxImage image = grabber.image();
            drawCursor(image, cursor, size.width / 2, size.height / 2);
            converter.convert(image, picture);
        });
    };
    const double full = captured(size);
    const double half = captured({size.width / 2, size.height / 2});

    std::printf("%5d x %-5d  XGetImage %6.2f ms | shared memory read %6.2f ms | "
                "read to NV12 %6.2f ms (%4.2f x) | scaled to half %6.2f ms (%4.2f x)\n",
                size.width,
                size.height,
                plain,
                read,
                full,
                full / plain,
                half,
                half / plain);
}

} // namespace

int main()
{
    const auto connection = X11CaptureConnection::open({});
    if (!connection) {
        std::fprintf(stderr,
                     "capture_bench: %s (run it through scripts/bench)\n",
                     connection.reason().c_str());
        return 1;
    }
    std::printf("Per frame on one thread, %lld s each; the ratio is against XGetImage.\n",
                static_cast<long long>(measureFor.count()));
    for (const Size size : {Size{1280, 732}, Size{2560, 1464}}) {
        measure(**connection, size);
    }
    return 0;
}
