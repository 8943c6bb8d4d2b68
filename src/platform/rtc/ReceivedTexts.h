#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/SignalContext.h"

namespace rtc {

// Webrtcbin hands a received text message on as a C string, which ends at the first NUL byte, so
// "{...}" + NUL + more would read as the object alone. This watches the SCTP decoder and keeps,
// for each text message in the order of its stream, the whole text when it holds a NUL, so the
// channel delivers every byte. Recorded on the decoder's streaming thread, taken on webrtcbin's
// task thread, which hands the messages on in the same order.
class ReceivedTexts
{
public:
    // Watches every SCTP decoder that joins `pipeline` from now on.
    static void
    watch(GstElement *pipeline, std::shared_ptr<ReceivedTexts> texts, SignalConnections &signals);

    // One text message of the stream: its whole bytes.
    void record(int streamId, std::string_view whole);
    // The whole text of the stream's next message, when it differs from the C string `cut`.
    std::optional<std::string> take(int streamId, const char *cut);

private:
    std::mutex m_mutex;
    // Per stream, one entry a message: the whole text when a NUL cut it, else none.
    std::map<int, std::deque<std::optional<std::string>>> m_pending;
};

} // namespace rtc
