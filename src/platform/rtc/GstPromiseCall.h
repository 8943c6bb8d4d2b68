#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/MainThread.h"
#include "core/OneShot.h"
#include "core/PendingWaits.h"
#include "platform/rtc/GstSupport.h"

namespace rtc {

// Emits one of webrtcbin's action signals that answer through a promise (its argument, then the
// promise) and awaits the answer on the main thread. `read` makes the answer of the promise on the
// thread that answers it. The wait is one of `waits`, which `owner` holds: when the owner ends
// the wait on closing, or the answer never comes, the answer is `ifCutShort`.
template<class Answer>
QCoro::Task<Answer> askWebrtcbin(GstElement *webrtcbin,
                                 const char *signal,
                                 gpointer argument,
                                 Answer (*read)(GstPromise *promise),
                                 Answer ifCutShort,
                                 PendingWaits &waits,
                                 std::weak_ptr<const void> owner)
{
    OneShot<Answer> answered;
    const auto fire = answered.trigger();
    const PendingWaits::Key pending = waits.add([fire, ifCutShort] { fire(ifCutShort); });

    using Trigger = decltype(fire);

    struct Call
    {
        Trigger deliver;
        Answer (*read)(GstPromise *);
    };

    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *replied, gpointer data) {
            const Call &call = *static_cast<Call *>(data);
            postToMain([deliver = call.deliver, answer = call.read(replied)] { deliver(answer); });
        },
        new Call{fire, read},
        [](gpointer data) { delete static_cast<Call *>(data); });
    g_signal_emit_by_name(webrtcbin, signal, argument, promise);
    gst_promise_unref(promise);
    // From here on, the owner and its waits may be gone.
    std::optional<Answer> answer = co_await answered.wait();
    if (const auto alive = owner.lock()) {
        waits.complete(pending);
    }
    co_return std::move(answer).value_or(std::move(ifCutShort));
}

} // namespace rtc
