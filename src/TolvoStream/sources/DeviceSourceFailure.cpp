// What a capture device's failures tell the owner.
#include "DeviceSource.h"

// Private, so each failure comes from one of the functions below, which pair a kind with its text.
DeviceSource::Failure::Failure(Kind kind, std::string description)
    : ::Failure(std::move(description))
    , m_kind(kind)
{}

DeviceSource::Failure DeviceSource::Failure::cannotOpen(const std::string &reason)
{
    return {Kind::cannotOpen, "The capture device could not be opened (" + reason + ")."};
}

DeviceSource::Failure DeviceSource::Failure::notConnected()
{
    return {Kind::notConnected,
            "The capture device is not connected. Plug it in, or choose the extra display under "
            "Settings, Display."};
}

DeviceSource::Failure DeviceSource::Failure::notPermitted()
{
    return {Kind::notPermitted,
            "Pendrowel Display is not allowed to use capture devices. Add your account to the "
            "video group, then start again."};
}

// Thrown when no mode has a positive size and rate. Modes that are merely too large do not lead
// here, since choose() then falls back to the smallest.
DeviceSource::Failure DeviceSource::Failure::noPicture()
{
    return {Kind::noPicture, "The capture device has no picture format this can send."};
}
