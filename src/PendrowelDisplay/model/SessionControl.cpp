/*
 * Drives one streaming session at a time from start to stop and reports what happens through the
 * owner's calls. start() checks the conditions, builds the options, adopts the session and sets
 * the state before it launches runStart(); from then on the session's callbacks lead to changed(),
 * noticed() and ended(), while stop() and quit() launch tasks of their own. m_session tells which
 * session counts: runStart(), runStop() and the change and end callbacks compare against it.
 * m_alive tells whether the control itself still exists, so it is checked after a suspension
 * before members are touched.
 */
#include "SessionControl.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "Desktop.h"
#include "LogFile.h"
#include "ModelServices.h"
#include "ModelTexts.h"
#include "ScreenCaptureAccess.h"
#include "StoredSettings.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "TolvoStream/session/StreamSession.h"
#include "TolvoStream/sources/DeviceSource.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/Scheduler.h"
#include "core/Text.h"

namespace {

constexpr std::chrono::seconds noticeShown{20};

// The session is taken by value so that the coroutine keeps it alive across the wait, even if the
// control lets go of it meanwhile.
QCoro::Task<> applyPicture(std::shared_ptr<Session> session, PictureValues values)
{
    co_await session->setPicture(values.scale, values.startLevel, values.adapt);
}

} // namespace

SessionControl::SessionControl(const ModelServices &services,
                               const StoredSettings &stored,
                               const LinkedScreens &linked,
                               Owner owner)
    : m_services(services)
    , m_stored(stored)
    , m_linked(linked)
    , m_owner(std::move(owner))
{}

SessionControl::~SessionControl() = default;

void SessionControl::start(const std::string &room, bool requireProof)
{
    if (m_owner.busy() || m_owner.running() || m_owner.updating() || graphemeCount(room) != 6) {
        return;
    }
    const std::string &sourceID = m_stored.sourceID();
    std::optional<DeviceSource::Device> device;
    if (!sourceID.empty()) {
        for (DeviceSource::Device &present : DeviceSource::available(m_services.captureDevices)) {
            if (present.id == sourceID) {
                device = std::move(present);
                break;
            }
        }
        // A chosen device that is not connected ends the start; falling back to the screen would
        // send something the owner did not pick.
        if (!device) {
            m_owner.setStatus(std::string(modeltexts::couldNotStart));
            m_owner.setDetail(DeviceSource::Failure::notConnected().description());
            return;
        }
    } else if (!m_services.screenCapture.isAllowed()) {
        m_owner.setStatus(std::string(modeltexts::couldNotStart));
        m_owner.setDetail(std::string(modeltexts::notAllowedToRecord));
        m_owner.showSetup();
        return;
    }
    // Cleared here, or a failure of this start would read as cancelled because an earlier session
    // was stopped.
    m_cancelling = false;

    SessionOptions options(room);
    const PictureValues values = sessionValues(m_stored.picture());
    options.scale = values.scale;
    options.startLevel = values.startLevel;
    options.adapt = values.adapt;
    options.softStart = m_stored.softStart();
    options.relayOnly = m_stored.relayOnly();
    options.testPicture = m_owner.testPicture();
    options.acceptTouch = m_stored.acceptTouch();
    options.matchWindow = m_stored.matchWindow();
    options.sound = m_stored.sound();
    options.screenSecrets = m_linked.secrets();
    options.requireProof = requireProof;
    // Must follow the general settings above, because it overrides three of them: with a capture
    // device, window matching, the test picture and touch are off even if the owner has them on.
    if (device) {
        options.source = SessionOptions::Source::device(device->id);
        options.framesPerSecond = 60;
        options.matchWindow = false;
        options.testPicture = false;
        options.acceptTouch = false;
    }

    m_owner.setSendingDevice(device ? std::optional(device->name) : std::nullopt);
    m_owner.setTouchRefused(!device && m_stored.acceptTouch()
                            && !PointerInjector::isAllowed(m_services.pointerEvents));

    std::shared_ptr<Session> started = m_services.sessions.make(std::move(options));
    // Held before it can start, because onChange ignores a session that is not m_session.
    adopt(started);
    started->setCallbacks(callbacks(started));

    m_owner.startBegan();
    m_owner.setBusy(true);
    m_owner.setStatus(std::string(modeltexts::connecting));
    m_owner.setDetail({});
    m_owner.setNotice(std::nullopt);
    m_toldPhone = false;
    m_owner.setNumbers({});
    m_starting = true;
    // Comes last because a QCoro task runs at once up to its first suspension: the session's
    // callbacks may already need the state set above.
    detach(runStart(std::move(started), !device), "the start");
}

QCoro::Task<> SessionControl::runStart(std::shared_ptr<Session> started, bool onDisplay)
{
    const std::weak_ptr<char> alive = m_alive;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        co_await started->start();
    } catch (const StreamSession::Cancelled &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A start that ends after the owner has started another session leaves that one alone.
    if (alive.expired() || (m_session && m_session != started)) {
        // Leaves m_starting and busy as they are, since they now belong to the newer start. With
        // no session held, as after ended(), the code goes on and clears them.
        co_return;
    }
    if (!cancelled && !failure) {
        m_owner.setStatus(std::string(modeltexts::waitingForNumbers));
        if (onDisplay) {
            m_owner.dropStandby();
        }
    } else {
        // A stop() during the start may surface as some other exception, and m_cancelling keeps
        // that from being shown as a failure.
        if (cancelled || m_cancelling) {
            m_owner.setStatus(std::string(modeltexts::notSending));
            m_owner.setDetail({});
        } else {
            m_owner.setStatus(std::string(modeltexts::couldNotStart));
            m_owner.setDetail(m_owner.words(failure));
        }
        if (m_session == started) {
            letGo();
        }
        m_owner.setCheckNumber(std::nullopt);
    }
    m_starting = false;
    m_owner.setBusy(false);
    // Asked from the session rather than assumed, as it may have ended while the start was
    // finishing.
    m_owner.setRunning(started->isRunning());
}

void SessionControl::adopt(std::shared_ptr<Session> started)
{
    m_session = std::move(started);
    // A hold already taken is kept, so there is no gap in which the computer could sleep.
    if (!m_sleepDelay) {
        m_sleepDelay = m_services.system.sleepDelay(std::string(modeltexts::endingBeforeSleep));
    }
}

void SessionControl::letGo()
{
    // Released before the hold, so that sleep is still delayed if this destroys the session.
    m_session.reset();
    m_sleepDelay.reset();
}

Session::Callbacks SessionControl::callbacks(const std::shared_ptr<Session> &started)
{
    const std::weak_ptr<char> alive = m_alive;
    // Weak, because a session that stores callbacks owning the session itself would never be
    // freed.
    const std::weak_ptr<Session> weak = started;
    return {
        .onLog =
            [file = m_services.logFile, clock = &m_services.clock](const std::string &line) {
                // Uses just the captured file and clock, so lines are still logged after the
                // control is gone.
                std::fprintf(stdout, "%s\n", line.c_str());
                std::fflush(stdout);
                logfile::append(file, line, clock->wallNow());
            },
        .onChange =
            [this, alive, weak] {
                const std::shared_ptr<Session> session = weak.lock();
                // A session the control has let go of changes nothing, above all not a newer one.
                if (!alive.expired() && session && m_session == session) {
                    changed(*session);
                }
            },
        .confirm = [this,
                    alive](std::string number) { return askOwner(this, alive, std::move(number)); },
        .onEnded =
            [this, alive, weak](const std::string &reason) {
                // The end of a session the owner has since replaced leaves the newer one alone.
                if (!alive.expired() && (!m_session || m_session == weak.lock())) {
                    ended(reason);
                }
            },
        .onNotice =
            [this, alive](const std::string &text) {
                if (!alive.expired()) {
                    noticed(text);
                }
            },
        .onWillEnd =
            [this, alive] {
                if (!alive.expired()) {
                    m_owner.keepStandby();
                }
            },
    };
}

QCoro::Task<bool>
SessionControl::askOwner(SessionControl *self, std::weak_ptr<char> alive, std::string number)
{
    if (alive.expired()) {
        co_return false;
    }
    self->m_owner.setCheckNumber(number);
    self->m_owner.setStatus(std::string(modeltexts::compareNumber));
    // A confirmation asked again replaces the earlier one, which then answers no.
    self->dropPendingAnswer();
    self->m_answer = std::make_unique<OneShot<bool>>();
    // Nothing of the control is touched after this wait, as it may be gone by then; an answer
    // dropped without a value counts as no.
    const std::optional<bool> given = co_await self->m_answer->wait();
    co_return given.value_or(false);
}

void SessionControl::dropPendingAnswer()
{
    if (!m_answer) {
        return;
    }
    // Dropped after the current event, so that the waiting session does not resume inside its
    // own callback.
    std::shared_ptr<OneShot<bool>> dropped(std::move(m_answer));
    m_services.main.post([dropped]() mutable { dropped.reset(); });
}

void SessionControl::changed(Session &changed)
{
    // While the start is under way running stays false, so the return below also holds back the
    // sending status.
    if (!m_starting) {
        m_owner.setRunning(changed.isRunning());
    }
    const SessionNumbers numbers = changed.numbers();
    m_owner.setNumbers(numbers);
    if (!m_owner.running() || numbers.width < 1) {
        return;
    }
    m_owner.setStatus(std::string(modeltexts::sendingToCar));
    m_owner.setDetail(changed.summary());
    // Without a channel the flag stays false, so a later change tries again.
    if (!m_toldPhone && m_linked.channel()) {
        m_toldPhone = true;
        m_owner.tell(std::string(modeltexts::sendingNote));
    }
}

void SessionControl::noticed(const std::string &text)
{
    m_owner.setNotice(text);
    // Two notices at 0 and 10 seconds, the first of a control, get counts 1 and 2. At 20 seconds
    // the first task finds 2 and leaves the newer notice, which its own task clears at 30.
    ++m_noticeCount;
    detach(clearNoticeLater(m_noticeCount), "the notice's clear");
}

QCoro::Task<> SessionControl::clearNoticeLater(int count)
{
    const std::weak_ptr<char> alive = m_alive;
    co_await m_services.main.sleep(noticeShown, CancelToken{});
    if (!alive.expired() && m_noticeCount == count) {
        m_owner.setNotice(std::nullopt);
    }
}

void SessionControl::ended(const std::string &reason)
{
    m_owner.setNotice(std::nullopt);
    letGo();
    m_owner.setRunning(false);
    m_owner.setBusy(false);
    m_owner.setCheckNumber(std::nullopt);
    dropPendingAnswer();
    m_owner.setStatus(reason);
    m_owner.setDetail({});
}

void SessionControl::answer(bool yes)
{
    m_owner.setCheckNumber(std::nullopt);
    // Moved out before firing, so a second answer, or one given while the session resumes, finds
    // nothing to fire.
    if (std::unique_ptr<OneShot<bool>> asked = std::move(m_answer)) {
        asked->fire(yes);
    }
}

void SessionControl::stop(const std::string &reason)
{
    if (!m_session) {
        return;
    }
    // A session waiting for the check number gets a no first, so its start does not hang on the
    // owner while it is being stopped.
    answer(false);
    m_owner.setBusy(true);
    m_cancelling = true;
    // Must precede the task, which may take the extra display away as soon as it begins.
    m_owner.keepStandby();
    detach(runStop(m_session, reason), "the stop");
}

QCoro::Task<> SessionControl::runStop(std::shared_ptr<Session> stopping, std::string reason)
{
    const std::weak_ptr<char> alive = m_alive;
    // The parameter owns the session here, so it survives this wait even if ended() has already
    // let go of it.
    co_await stopping->stop();
    // A stop that ends after the owner has started another session leaves that one alone.
    if (alive.expired() || (m_session && m_session != stopping)) {
        co_return;
    }
    letGo();
    m_owner.setRunning(false);
    m_owner.setBusy(false);
    m_owner.setStatus(reason);
    m_owner.setDetail({});
}

void SessionControl::quit()
{
    if (!m_session) {
        m_services.desktop.terminate();
        return;
    }
    answer(false);
    m_cancelling = true;
    detach(stopAndQuit(m_session), "the stop before quitting");
}

QCoro::Task<> SessionControl::stopAndQuit(std::shared_ptr<Session> stopping)
{
    // Fetched before the wait so that quitting works without the control, which may be gone
    // afterwards.
    Desktop &desktop = m_services.desktop;
    co_await stopping->stop();
    desktop.terminate();
}

void SessionControl::pictureChanged(PictureSetting picture)
{
    if (m_owner.running() && m_session) {
        detach(applyPicture(m_session, sessionValues(picture)), "the picture change");
    }
}

void SessionControl::touchChanged(bool on)
{
    // Turning touch on and getting false back means it was refused; turning it off and getting
    // false is the expected result.
    if (m_owner.running() && m_session && m_session->setTouch(on) != on) {
        m_owner.setTouchRefused(true);
    }
}

void SessionControl::screenLocked(bool locked)
{
    m_owner.log(locked ? modeltexts::screenLocked : modeltexts::screenUnlocked);
    if (m_session) {
        m_session->setLocked(locked);
    }
}

void SessionControl::willSleep()
{
    m_owner.log(modeltexts::goingToSleep);
    // The hold taken by adopt() is released by letGo() once this stop is through.
    if (m_session) {
        stop(std::string(modeltexts::wentToSleep));
    }
}
