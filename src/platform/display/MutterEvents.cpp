/*
 * Turns the signals the bus thread delivers into state that a waiting thread can test. Both
 * functions write under the mutex and notify after releasing it, so a woken waiter need not wait
 * for the notifier to let go.
 */
#include "MutterEvents.h"

#include <gio/gio.h>

#include "MutterNames.h"

bool MutterEvents::record(const MutterBus::Signal &signal)
{
    using namespace mutterNames;
    bool closed = false;
    {
        const std::lock_guard lock(mutex);
        if (signal.member == "PipeWireStreamAdded" && signal.interface == screenCastStream
            && g_variant_is_of_type(signal.parameters.get(), G_VARIANT_TYPE("(u)"))) {
            std::uint32_t node = 0;
            g_variant_get(signal.parameters.get(), "(u)", &node);
            streamNodes[signal.path] = node;
        } else if (signal.member == "Closed"
                   && (signal.interface == remoteDesktopSession
                       || signal.interface == screenCastSession)) {
            closedSessions.insert(signal.path);
            closed = true;
        } else if (signal.member == "MonitorsChanged") {
            ++layoutChanges;
        } else {
            // Nothing was recorded, so nobody is woken.
            return false;
        }
    }
    changed.notify_all();
    return closed;
}

void MutterEvents::recordBusClosed()
{
    {
        const std::lock_guard lock(mutex);
        // From here on isClosed() is true for every session.
        busClosed = true;
    }
    changed.notify_all();
}
