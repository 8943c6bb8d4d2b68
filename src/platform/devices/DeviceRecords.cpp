/*
 * Turns plain records about video nodes and sound cards into device descriptions, without touching
 * any device or keeping any state. Both conversions start from a fallback identity and replace or
 * extend it only when the USB parent has valid ids and a location that can be packed into 32 bits.
 * The packed location appears in both kinds of id, so the picture and sound halves of one USB
 * device can be matched by text.
 */
#include "DeviceRecords.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr unsigned maxBus = 0xff;
constexpr unsigned maxPort = 0xf;
constexpr int portDigits = 6;

// Accepts plain decimal digits only: empty text, a sign, trailing characters and an overflowing
// value all give none.
std::optional<unsigned> number(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string lower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool isHex4(std::string_view text)
{
    return text.size() == 4
        && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// A result implies that the parent exists and that both ids are four hex digits, so callers may
// dereference it and join the ids without separators.
std::optional<std::uint32_t> locationOf(const std::optional<UsbParent> &usb)
{
    if (!usb || !isHex4(usb->idVendor) || !isHex4(usb->idProduct)) {
        return std::nullopt;
    }
    return usbLocation(usb->sysname);
}

} // namespace

// For "1-4.2", bus 1 gives 0x01000000, port 4 adds 0x00400000 and port 2 adds 0x00020000, so the
// result is 0x01420000. Zero is refused as a port because it marks an unused digit.
std::optional<std::uint32_t> usbLocation(std::string_view usbSysname)
{
    const auto dash = usbSysname.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bus = number(usbSysname.substr(0, dash));
    if (!bus || *bus == 0 || *bus > maxBus) {
        return std::nullopt;
    }
    std::uint32_t location = *bus << 24;
    std::string_view chain = usbSysname.substr(dash + 1);
    for (int digit = 0; digit < portDigits; ++digit) {
        const auto dot = chain.find('.');
        const auto port = number(chain.substr(0, dot));
        if (!port || *port == 0 || *port > maxPort) {
            return std::nullopt;
        }
        location |= *port << (20 - 4 * digit);
        if (dot == std::string_view::npos) {
            return location;
        }
        chain.remove_prefix(dot + 1);
    }
    return std::nullopt; // deeper than the digits hold
}

std::optional<CaptureDeviceInfo> videoDeviceInfo(const VideoNode &node)
{
    if (node.capabilities.find(":capture:") == std::string::npos) {
        return std::nullopt;
    }
    CaptureDeviceInfo info;
    info.hasVideo = true;
    info.name = !node.product.empty() ? node.product
        : !node.cardName.empty()      ? node.cardName
                                      : node.devnode;
    // Anything not on USB keeps its node as its id: no sound device ever matches it.
    info.id = node.devnode;
    info.modelID = "v4l2";
    if (const auto location = locationOf(node.usb)) {
        // With location 0x01420000 and ids "ABCD" and "12EF" this gives "0x01420000abcd12ef";
        // lower case keeps ids comparable as text.
        info.id = "0x" + hex8(*location) + lower(node.usb->idVendor) + lower(node.usb->idProduct);
        info.modelID = "usb:" + lower(node.usb->idVendor) + ":" + lower(node.usb->idProduct);
    }
    return info;
}

CaptureDeviceInfo soundDeviceInfo(const SoundCard &card)
{
    CaptureDeviceInfo info;
    info.hasSound = true;
    info.id = "alsa:hw:" + std::to_string(card.card) + "," + std::to_string(card.device);
    info.modelID = "alsa";
    info.name = card.usb && !card.usb->product.empty() ? card.usb->product
        : !card.cardID.empty()                         ? card.cardID
                                                       : "card " + std::to_string(card.card);
    if (const auto location = locationOf(card.usb)) {
        // Card 2, device 0 at that location becomes "alsa:hw:2,0:0x01420000".
        info.id += ":0x" + hex8(*location);
        info.modelID = "usb:" + lower(card.usb->idVendor) + ":" + lower(card.usb->idProduct);
    }
    return info;
}
