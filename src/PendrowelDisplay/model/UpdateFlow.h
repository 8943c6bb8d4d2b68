#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "TolvoStream/updater/UpdaterRelease.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Timer.h"

class Desktop;
class Scheduler;
struct UpdateServices;

// The program's own updates: the look for a release, installing the release on offer, and, at
// launch, clearing what an ended install left behind and offering to move a translocated copy
// into Applications. What it shows goes to the model through the owner's calls. Main thread only.
class UpdateFlow
{
public:
    // What the flow asks of the model.
    struct Owner
    {
        std::function<const std::optional<Updater::Release> &()> offered;
        std::function<void(std::optional<Updater::Release> release)> offer;
        std::function<void(std::string note)> showNote;
        std::function<bool()> updating;
        std::function<void(bool updating)> setUpdating;
        // No session runs or starts: an install may begin.
        std::function<bool()> idle;
        // The new version is in place: the standby display goes before the relaunch.
        std::function<void()> installed;
        std::function<void(std::string_view line)> log;
    };

    static constexpr std::chrono::milliseconds moveOfferDelay{300};
    static constexpr std::chrono::seconds checkEvery{86'400};

    // The services must outlive the flow.
    UpdateFlow(const UpdateServices &updates,
               Desktop &desktop,
               Scheduler &main,
               const Clock &clock,
               Owner owner);
    ~UpdateFlow();

    UpdateFlow(const UpdateFlow &) = delete;
    UpdateFlow &operator=(const UpdateFlow &) = delete;

    // A look for a release; its outcome is shown in the note only when `manual`.
    QCoro::Task<> check(bool manual);
    // The automatic look, once a day has passed since the last one.
    QCoro::Task<> checkWhenDue();
    void install();
    void offerMove();
    // The owner quit: true when an install runs, which then ends the program once it has ended.
    bool quitDuringInstall();

    // Long ago before the first look: the Unix epoch rather than the clock's minimum, so that
    // "now" minus it stays in range.
    SystemTime lastCheck() const { return m_lastCheck; }

private:
    QCoro::Task<> runInstall(Updater::Release release, CancelToken cancel);

    const UpdateServices &m_updates;
    Desktop &m_desktop;
    const Clock &m_clock;
    Owner m_owner;
    SystemTime m_lastCheck{};
    Timer m_moveOffer;
    CancelToken m_install; // of the install under way
    bool m_quitting = false; // the owner quit while an install ran: it ends, then the program
    // Its tasks end without a trace once the flow is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
