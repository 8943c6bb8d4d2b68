#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Bytes.h"

// The settings of one session. The owner fills them; the session copies them when it is made and
// never changes its copy.
struct SessionOptions
{
    // What is sent: the session's own extra display, or an external capture device by its unique
    // id.
    class Source
    {
    public:
        static Source display() { return Source(std::nullopt); }

        static Source device(std::string id) { return Source(std::move(id)); }

        bool isDisplay() const { return !m_deviceID; }

        // None for the extra display.
        const std::optional<std::string> &deviceID() const { return m_deviceID; }

        bool operator==(const Source &) const = default;

    private:
        explicit Source(std::optional<std::string> deviceID)
            : m_deviceID(std::move(deviceID))
        {}

        std::optional<std::string> m_deviceID;
    };

    // Every field but the room at its default.
    explicit SessionOptions(std::string roomCode)
        : room(std::move(roomCode))
    {}

    bool operator==(const SessionOptions &) const = default;

    std::string room; // the receiver's room code, sent with every rendezvous command
    std::int32_t pointsWide = 1280; // the extra display
    std::int32_t pointsHigh = 732;
    int framesPerSecond = 30; // asked of the capture, the video source and the encoder
    // Sent pixels per point of the extra display, 1 or 2; for a capture device, 2 allows
    // pictures up to 1080 lines high and 1 up to 720.
    int scale = 1;
    std::string codec = "VP8"; // matched against the encoder's codec names, ignoring case
    // The video bitrate's ceiling, before the ladder's and the soft start's shares.
    int megabits = 8;
    bool relayOnly = false; // the start fails when the service offers no relay
    bool testPicture = false;
    bool acceptTouch = false; // the car's touches and scrolls become pointer events
    // Automatic adaptation; for a capture device, off prefers picture size over frame rate.
    bool adapt = true;
    bool followMotion = true; // motion steers the degradation preference and the soft start
    bool softStart = false; // begin at a share of the bitrate and step up
    std::vector<Bytes> screenSecrets; // the 32-byte pairing secrets of the linked car screens
    bool requireProof = false; // no falling back to the check number
    int startLevel = 0; // the ladder's first rung, clamped to it
    bool matchWindow = true; // the extra display follows the size of the car's window
    bool sound = false;
    Source source = Source::display();
};
