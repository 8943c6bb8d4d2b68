#pragma once

#include <functional>
#include <memory>
#include <string>

class VirtualDisplay;

// Where a session puts up its test picture: a window over the whole screen of the extra display,
// redrawn 60 times a second, that reports each click on it. Main thread only.
class TestPictureStage
{
public:
    // A picture standing on a screen. Dropping it takes the window down and ends its redraws.
    class Shown
    {
    public:
        virtual ~Shown() = default;
    };

    // Told the session log message of each click on the picture.
    using ClickLog = std::function<void(const std::string &message)>;

    virtual ~TestPictureStage() = default;

    // Null when the display has no screen (yet).
    virtual std::unique_ptr<Shown> show(const VirtualDisplay &display, ClickLog onClick) = 0;
};
