#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Our WebRTC layer: what the streaming session needs of a WebRTC stack, on GStreamer's webrtcbin.
// Every observer event arrives on the main thread, in the order it happened.
namespace rtc {

class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class IceConnectionState {
    newState,
    checking,
    connected,
    completed,
    failed,
    disconnected,
    closed,
};

enum class IceGatheringState {
    newState,
    gathering,
    complete,
};

enum class IceTransportPolicy {
    all,
    relay,
};

enum class SdpType {
    offer,
    answer,
};

// Once per process, from the main thread; checks that the GStreamer elements the layer builds on
// are installed and throws an Error naming the missing ones.
void initialize();

struct CodecInfo
{
    std::string name; // "VP8", "VP9", "H264"
};

// The video codecs this machine can encode, in order of preference.
std::vector<CodecInfo> supportedVideoCodecs();

struct IceServer
{
    std::vector<std::string> urls; // "stun:host:port", "turn:host:port?transport=udp", "turns:…"
    std::optional<std::string> username;
    std::optional<std::string> credential;
};

struct Configuration
{
    IceTransportPolicy policy = IceTransportPolicy::all;
    std::vector<IceServer> iceServers;
    // Gathered besides the interfaces ICE finds by itself. ICE skips loopback, so a machine whose
    // only way to its peer is loopback lists "127.0.0.1" here.
    std::vector<std::string> extraLocalAddresses;
};

struct SessionDescription
{
    SdpType type = SdpType::offer;
    std::string sdp;
};

struct IceCandidate
{
    std::string sdp; // "candidate:…"
    int mlineIndex = 0;
    std::optional<std::string> mid;
};

} // namespace rtc
