#pragma once

#include <string>
#include <string_view>

namespace rtc {

enum class DataChannelState {
    connecting,
    open,
    closing,
    closed,
};

struct DataChannelInit
{
    bool ordered = true;
};

class DataChannelObserver
{
public:
    virtual ~DataChannelObserver() = default;

    virtual void onStateChange(DataChannelState state) = 0;
    virtual void onMessage(std::string_view data, bool binary) = 0;
};

// An ordered, reliable SCTP channel. The open state is reported only once the peer proved to hold
// the certificate its description announced.
class DataChannel
{
public:
    virtual ~DataChannel() = default;

    virtual std::string label() const = 0;
    virtual DataChannelState state() const = 0;
    // False unless the channel is open.
    virtual bool sendText(std::string_view utf8) = 0;
    // Events go to the observer from now on; null detaches. Main thread only.
    virtual void setObserver(DataChannelObserver *observer) = 0;
    virtual void close() = 0;
};

} // namespace rtc
