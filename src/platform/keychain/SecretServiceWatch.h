#pragma once

#include <functional>
#include <memory>

#include "SecretStore.h"

// Hears the Secret Service of the session bus announce that one of its collections was unlocked,
// or that the service itself came onto the bus (started after the program, or again), and calls
// `mayRead` each time until the watch is dropped. Null without a session bus. Made on the main
// thread: GDBus calls back on the GLib main context of the thread that subscribed, which Qt's
// event loop serves on Linux.
std::unique_ptr<SecretStore::Watch> watchSecretServiceUnlocks(std::function<void()> mayRead);
