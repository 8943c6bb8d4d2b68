#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/glib/GLibHandles.h"

typedef struct _GDBusConnection GDBusConnection;

// A private connection to the session bus, served on a thread of its own ("dbus-mutter").
//
// The compositor ties every session to the connection that made it and ends them when that
// connection goes, so each display server holds one connection of its own for its whole life: a
// crash leaves nothing behind. Signals and the connection's end are reported on the bus thread;
// calls may be made from any thread and block until the reply.
class MutterBus
{
public:
    struct Signal
    {
        std::string path{};
        std::string interface {};
        std::string member{};
        glib::GVariantPtr parameters{};
    };

    using SignalHandler = std::function<void(const Signal &)>;
    using ClosedHandler = std::function<void()>;

    struct Reply
    {
        glib::GVariantPtr value{}; // null: failed
        std::string error{};

        explicit operator bool() const { return value != nullptr; }
    };

    // Null when no bus answers at that address (empty: the session bus). The handlers run on the
    // bus thread and must outlive the bus.
    static std::unique_ptr<MutterBus>
    open(const std::string &address, SignalHandler onSignal, ClosedHandler onClosed);
    // Closes the connection, which ends its sessions, and stops the thread.
    ~MutterBus();

    MutterBus(const MutterBus &) = delete;
    MutterBus &operator=(const MutterBus &) = delete;

    // `parameters` may be floating, and is consumed.
    Reply call(const char *service,
               const std::string &path,
               const char *interface,
               const char *method,
               GVariant *parameters,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

    bool hasOwner(const char *service);

private:
    struct Thread;

    explicit MutterBus(std::unique_ptr<Thread> thread);

    std::unique_ptr<Thread> m_thread;
};
