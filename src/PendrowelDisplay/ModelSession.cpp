// Session control: starting, following and stopping a streaming session.
#include <chrono>
#include <cstdio>
#include <system_error>

#include "LogFile.h"
#include "Model.h"
#include "ModelTexts.h"
#include "ScreenCaptureAccess.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoStream/MacLinker.h"
#include "TolvoStream/Rendezvous.h"
#include "TolvoStream/StreamSession.h"
#include "core/Detached.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "core/ServiceOrigin.h"
#include "core/Text.h"
#include "platform/defaults/UserDefaults.h"

namespace {

constexpr std::chrono::seconds noticeShown{20};

} // namespace

// Checks everything that can refuse a start before touching the current state, then builds the
// options, adopts the session and leaves the waiting to runStart. The room is measured in
// graphemes, not bytes, so six accented letters pass although they take more than six bytes in
// UTF-8.
void Model::start(const std::string &room, bool requireProof)
{
    if (m_busy || m_running || m_updating || graphemeCount(room) != 6) {
        return;
    }
    std::optional<DeviceSource::Device> device;
    // An empty sourceID means the Mac's own screen. Otherwise the chosen device must be present
    // now, and there is no falling back to the screen when it is missing.
    if (!sourceID().empty()) {
        for (DeviceSource::Device &present : DeviceSource::available(m_services.captureDevices)) {
            if (present.id == sourceID()) {
                device = std::move(present);
                break;
            }
        }
        if (!device) {
            setStatus(std::string(modeltexts::couldNotStart));
            setDetail(DeviceSource::Failure::notConnected().description());
            return;
        }
    } else if (!m_services.screenCapture.isAllowed()) {
        setStatus(std::string(modeltexts::couldNotStart));
        setDetail(std::string(modeltexts::notAllowedToRecord));
        show(std::string(AppWindows::setupKey));
        return;
    }
    // A stop of an earlier session may have left this true, which would make a real failure of
    // this start read as a cancellation.
    cancelling = false;

    SessionOptions options(room);
    const PictureValues values = sessionValues(picture());
    options.scale = values.scale;
    options.startLevel = values.startLevel;
    options.adapt = values.adapt;
    options.softStart = m_stored.softStart();
    options.relayOnly = relayOnly();
    options.testPicture = m_testPicture;
    options.acceptTouch = acceptTouch();
    options.matchWindow = matchWindow();
    options.sound = sound();
    options.screenSecrets = m_linked.secrets();
    options.requireProof = requireProof;
    // Comes after the stored settings, because a device overrides them: touch, window matching and
    // the test picture are off even if the owner has them on.
    if (device) {
        options.source = SessionOptions::Source::device(device->id);
        options.framesPerSecond = 60;
        options.matchWindow = false;
        options.testPicture = false;
        options.acceptTouch = false;
    }

    setSendingDevice(device ? std::optional(device->name) : std::nullopt);
    // Set only if touch is wanted for the Mac's screen and the system withholds it; with a device
    // the answer is false whatever the permission.
    setTouchRefused(!device && acceptTouch()
                    && !PointerInjector::isAllowed(m_services.pointerEvents));

    std::shared_ptr<Session> started = m_services.sessions.make(std::move(options));
    // The model holds the session before the callbacks are set, since onChange ignores a session
    // that is not the one held.
    adoptSession(started);
    started->setCallbacks(sessionCallbacks(started));

    setWaitingRoom(std::nullopt);
    setBusy(true);
    setStatus(std::string(modeltexts::connecting));
    setDetail({});
    setNotice(std::nullopt);
    toldPhone = false;
    setNumbers({});
    setShowCodeEntry(false);
    // Must be set before runStart, which begins running at once. Until it ends, sessionChanged
    // leaves the running flag alone.
    m_starting = true;
    detach(runStart(std::move(started), !device), "the start");
}

// Waits for the session to start and then settles the flags. The outcome is only noted inside the
// try block, because the model may have gone during the wait and has to be checked first.
QCoro::Task<> Model::runStart(std::shared_ptr<Session> started, bool onDisplay)
{
    const QPointer<Model> self(this);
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
    if (!self || (session && session != started)) {
        co_return;
    }
    if (!cancelled && !failure) {
        setStatus(std::string(modeltexts::waitingForNumbers));
        if (onDisplay) {
            standby.reset();
        }
    } else {
        // stop() sets cancelling, so an error caused by stopping halfway reads as not sending, not
        // as a failed start.
        if (cancelled || cancelling) {
            setStatus(std::string(modeltexts::notSending));
            setDetail({});
        } else {
            setStatus(std::string(modeltexts::couldNotStart));
            // failure is set here: without a cancellation, this branch is reached only through the
            // general catch. words needs that, as it may not be given a null pointer.
            setDetail(words(failure));
        }
        if (session == started) {
            letGoOfSession();
        }
        setCheckNumber(std::nullopt);
    }
    m_starting = false;
    setBusy(false);
    setRunning(started->isRunning());
}

void Model::adoptSession(std::shared_ptr<Session> started)
{
    session = std::move(started);
    // So that a stop before the machine sleeps can still say goodbye to the car.
    if (!m_sleepDelay) {
        m_sleepDelay = m_services.system.sleepDelay(std::string(modeltexts::endingBeforeSleep));
    }
}

// Releases the sleep delay along with the session, so that the Mac is not held awake for a session
// that is over. A coroutine with its own pointer can still finish with the session.
void Model::letGoOfSession()
{
    session.reset();
    m_sleepDelay.reset();
}

// The session owns these callbacks, so they refer to it weakly; a shared pointer would form a
// cycle and keep it alive for good. The model is held by QPointer, as a session may outlive it.
// onLog needs no model, but the clock behind its plain pointer must outlive the session.
Session::Callbacks Model::sessionCallbacks(const std::shared_ptr<Session> &started)
{
    const QPointer<Model> self(this);
    return {
        .onLog =
            [file = m_services.logFile, clock = &m_services.clock](const std::string &line) {
                std::fprintf(stdout, "%s\n", line.c_str());
                std::fflush(stdout);
                logfile::append(file, line, clock->wallNow());
            },
        .onChange =
            [self, weak = std::weak_ptr<Session>(started)] {
                const std::shared_ptr<Session> changed = weak.lock();
                // A session the model has let go of changes nothing, above all not a newer one.
                if (self && changed && self->session == changed) {
                    self->sessionChanged(*changed);
                }
            },
        .confirm = [self](std::string number) { return askOwner(self, std::move(number)); },
        .onEnded =
            [self, weak = std::weak_ptr<Session>(started)](const std::string &reason) {
                // The end of a session the owner has since replaced leaves the newer one alone.
                if (self && (!self->session || self->session == weak.lock())) {
                    self->sessionEnded(reason);
                }
            },
        .onNotice =
            [self](const std::string &text) {
                if (self) {
                    self->sessionNotice(text);
                }
            },
        .onWillEnd =
            [self] {
                if (self && self->wantsStandby()) {
                    self->holdStandby();
                }
            },
    };
}

// Suspends the session's confirmation until answer() fires the result. An answer dropped unfired
// counts as no, and so does a model already gone. After the wait self is not used again, since the
// model may have been destroyed.
QCoro::Task<bool> Model::askOwner(QPointer<Model> self, std::string number)
{
    if (!self) {
        co_return false;
    }
    self->setCheckNumber(number);
    self->setStatus(std::string(modeltexts::compareNumber));
    // A confirmation asked again replaces the earlier one, which then answers no.
    self->dropPendingAnswer();
    self->answerCheck = std::make_unique<OneShot<bool>>();
    const std::optional<bool> given = co_await self->answerCheck->wait();
    co_return given.value_or(false);
}

void Model::dropPendingAnswer()
{
    if (!answerCheck) {
        return;
    }
    // Dropped after the current event, so that the waiting session does not resume inside its
    // own callback.
    std::shared_ptr<OneShot<bool>> dropped(std::move(answerCheck));
    m_services.main.post([dropped]() mutable { dropped.reset(); });
}

void Model::sessionChanged(Session &changed)
{
    if (!m_starting) {
        setRunning(changed.isRunning());
    }
    setNumbers(changed.numbers());
    // Until the session runs and has a width of at least 1, only the numbers are published and the
    // earlier status stays.
    if (!m_running || m_numbers.width < 1) {
        return;
    }
    setStatus(std::string(modeltexts::sendingToCar));
    setDetail(changed.summary());
    // One note per start, though changes arrive repeatedly. Without a channel the flag stays
    // false, so a phone linked during the session is told at the next change.
    if (!toldPhone && m_linked.channel()) {
        toldPhone = true;
        tell(std::string(modeltexts::sendingNote));
    }
}

void Model::tell(std::string kind)
{
    if (const std::optional<Bytes> channel = m_linked.channel()) {
        detach(m_services.links.say(std::move(kind), *channel), "a note to the phone");
    }
}

// Numbers the notices so that an old timer cannot clear a newer text. If the first comes at 0
// seconds and the second at 15, the first timer wakes at 20, finds the count one higher than its
// own and does nothing; the second clears at 35.
void Model::sessionNotice(const std::string &text)
{
    setNotice(text);
    ++noticeCount;
    detach(clearNoticeLater(noticeCount), "the notice's clear");
}

QCoro::Task<> Model::clearNoticeLater(int count)
{
    const QPointer<Model> self(this);
    co_await m_services.main.sleep(noticeShown, CancelToken{});
    if (self && noticeCount == count) {
        setNotice(std::nullopt);
    }
}

void Model::sessionEnded(const std::string &reason)
{
    setNotice(std::nullopt);
    letGoOfSession();
    setRunning(false);
    setBusy(false);
    setCheckNumber(std::nullopt);
    // Dropped rather than answered with answer(false), which would resume the waiting session at
    // once, inside the callback that reports its end.
    dropPendingAnswer();
    setStatus(reason);
    setDetail({});
}

void Model::answer(bool yes)
{
    setCheckNumber(std::nullopt);
    // Emptied before firing, so that a second answer finds nothing to do and code resumed by
    // fire() can ask anew.
    if (std::unique_ptr<OneShot<bool>> asked = std::move(answerCheck)) {
        asked->fire(yes);
    }
}

// Answers an open question with no first, so that the session is not left waiting for the owner
// while it is being stopped. The flags stay busy until runStop or sessionEnded clears them.
void Model::stop(const std::string &reason)
{
    if (!session) {
        return;
    }
    answer(false);
    setBusy(true);
    cancelling = true;
    if (wantsStandby()) {
        holdStandby();
    }
    detach(runStop(session, reason), "the stop");
}

QCoro::Task<> Model::runStop(std::shared_ptr<Session> stopping, std::string reason)
{
    const QPointer<Model> self(this);
    co_await stopping->stop();
    // A stop that ends after the owner has started another session leaves that one alone.
    if (!self || (session && session != stopping)) {
        co_return;
    }
    // Repeats what sessionEnded may already have done, which is harmless, and leaves the reason
    // given to stop() as the final status.
    letGoOfSession();
    setRunning(false);
    setBusy(false);
    setStatus(reason);
    setDetail({});
}

// Turns an error into text for the owner. The two transport failures have empty handlers on
// purpose: they fall through to the last line, which names the host. The first matching handler
// wins, so specific types must stay above std::exception.
std::string Model::words(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const rendezvous::TransportFailure &) {
    } catch (const MacLinker::TransportFailure &) {
    } catch (const std::system_error &failure) {
        return failure.what();
    } catch (const ::Failure &failure) {
        return failure.description();
    } catch (const std::exception &failure) {
        return failure.what();
    } catch (...) {
        return std::string(modeltexts::unknownError);
    }
    return fillIn(modeltexts::couldNotReach, {{"host", hostOf(serviceOrigin())}});
}
