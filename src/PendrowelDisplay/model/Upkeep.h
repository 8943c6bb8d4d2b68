#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "StandbyDisplay.h"
#include "core/CancelToken.h"
#include "core/RecentlySeen.h"
#include "platform/system/SystemEvents.h"

class LinkedScreens;
class StoredSettings;
struct ModelServices;

// Upkeep for the program's life: a pass every 4 s that looks for updates when due, refreshes the
// link now and then, holds the standby display and the lid switch while the phone may ask to
// start, and hears the phone's notes; the link refresh on its own; and the menu's search for a
// car screen waiting for this computer. What it shows goes to the model through the owner's
// calls. Main thread only.
class Upkeep
{
public:
    // What upkeep asks of the model.
    struct Owner
    {
        std::function<bool()> running;
        std::function<bool()> busy;
        std::function<bool()> updating;
        std::function<bool()> canHear;
        std::function<int()> linkedCount;
        std::function<QCoro::Task<>()> checkForUpdateWhenDue;
        // The link store's screens or their names changed.
        std::function<void()> screensChanged;
        // The phone removed this computer: the link is forgotten.
        std::function<void()> removedByPhone;
        std::function<void(std::string status)> setStatus;
        std::function<void(std::optional<std::string> label)> setCarLabel;
        std::function<void(std::optional<std::string> room)> setWaitingRoom;
        // The phone asked to start with the car screen waiting in `room`.
        std::function<void(const std::string &room)> start;
        std::function<void(std::string kind)> tell;
        std::function<std::string(const std::exception_ptr &error)> words;
        std::function<void(std::string_view line)> log;
    };

    static constexpr std::chrono::seconds tendEvery{4};

    // The services, the settings and the link store must outlive it.
    Upkeep(const ModelServices &services,
           const StoredSettings &stored,
           LinkedScreens &linked,
           Owner owner);
    ~Upkeep();

    Upkeep(const Upkeep &) = delete;
    Upkeep &operator=(const Upkeep &) = delete;

    // The link refresh, then a pass at once and every 4 s after it until upkeep is gone; a pass
    // that fails is logged and ends only itself.
    QCoro::Task<> run();
    // One pass, unless one is under way or a session runs or starts.
    QCoro::Task<> tend();
    // The screens' names and the list of screens the phone keeps, and whether it removed us.
    QCoro::Task<> checkLink();
    // Until `token` is cancelled, every 4 s.
    QCoro::Task<> watchForCar(CancelToken token);

    // Stay ready is on, the phone can be heard, on mains power, and no other monitor.
    bool wantsStandby() const;
    // A session is ending: the standby display is taken when it is wanted.
    void keepStandby();
    void dropStandby();
    // The machine woke: the standby display goes unless a session runs or starts.
    void woke();

    const StandbyDisplay &standby() const { return m_standby; }

private:
    QCoro::Task<> pass();
    QCoro::Task<> startOnRequest();

    const ModelServices &m_services;
    const StoredSettings &m_stored;
    LinkedScreens &m_linked;
    Owner m_owner;
    StandbyDisplay m_standby;
    RecentlySeen<std::string> m_heardNonces{50}; // of the phone's notes already handled
    std::unique_ptr<SystemEvents::Hold> m_lidHold; // held while the standby display is wanted
    bool m_tending = false;
    int m_passes = 0;
    CancelToken m_end; // ends the loop of passes with upkeep
    // Its tasks end without a trace once upkeep is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
