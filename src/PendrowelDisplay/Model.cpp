/*
 * Holds the application's central state: it loads the stored settings, starts the upkeep, reacts
 * to lock, sleep and wake, and writes changed settings back. A setter publishes its value, which
 * emits changed(), and then stores it; picture and touch changes also go to a running session. A
 * model of the preview kind stops after loading and starts no watches, timers or upkeep. The
 * launch task can outlive the model while it is suspended, so it checks a weak pointer after each
 * wait.
 */
#include "Model.h"

#include <chrono>

#include <QGuiApplication>
#include <QWindow>

#include "DerivedValues.h"
#include "Desktop.h"
#include "LogFile.h"
#include "ModelTexts.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "UpdateServices.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/defaults/UserDefaults.h"

namespace {

// Takes the session by value, so the coroutine's own frame keeps it alive across the wait even if
// the model lets go of it meanwhile.
QCoro::Task<> applyPicture(std::shared_ptr<Session> session, PictureValues values)
{
    co_await session->setPicture(values.scale, values.startLevel, values.adapt);
}

} // namespace

Model::Model(ModelServices services, Kind kind)
    : linked(services.secrets, services.defaults)
    , m_services(std::move(services))
    , m_kind(kind)
    , m_status(modeltexts::notSending)
{
    const UserDefaults &defaults = m_services.defaults;
    m_picture = pictureFromRawValue(defaults.get<std::string>(pictureKey).value_or(""))
                    .value_or(Picture::automatic);
    m_relayOnly = defaults.get<bool>(relayOnlyKey).value_or(false);
    // A stored choice wins, also a stored "off". An owner who has never chosen gets touch on only
    // if pointer control is already allowed.
    const std::optional<bool> touch = defaults.get<bool>(touchKey);
    m_acceptTouch = touch ? *touch : PointerInjector::isAllowed(m_services.pointerEvents);
    m_matchWindow = defaults.get<bool>(matchWindowKey).value_or(true);
    m_sound = defaults.get<bool>(soundKey).value_or(false);
    m_sourceID = defaults.get<std::string>(sourceKey).value_or("");
    m_stayReady = defaults.get<bool>(stayReadyKey).value_or(false);
    m_linkedCount = static_cast<int>(linked.ids().size());
    m_autoUpdateCheck = defaults.get<bool>(autoUpdateCheckKey).value_or(true);
    if (kind == Kind::preview) {
        return;
    }

    // With the keychain still locked the channel may read as absent, so it is read again at each
    // unlock.
    m_canHear = linked.channel().has_value();
    m_keychainWatch =
        linked.keychain.watchUnlocks([this] { setCanHear(linked.channel().has_value()); });
    watchSystem();
    if (!defaults.get<bool>(setupDoneKey).value_or(false)) {
        // The timer goes with the model, so the offer never outlives it.
        m_setupOffer =
            m_services.main.after(setupDelay, [this] { show(std::string(AppWindows::setupKey)); });
    }
    const UpdateServices &updates = m_services.updates;
    if (updates.bundle) {
        Updater::removeLeftovers(*updates.bundle, updates.context);
    }
    if (updates.bundle && Updater::isTranslocated(*updates.bundle, updates.context)) {
        m_moveOffer = m_services.main.after(moveOfferDelay, [this] { offerMove(); });
    }
    // A QCoro task starts at once and runs inside this call up to its first suspension, so it
    // comes last, when the watches and timers above are in place.
    detach(launch(), "the launch task");
}

Model::~Model()
{
    // The launch task holds its own copy of the token, so it can see the cancellation without
    // reading a member of the model.
    m_launch.cancel();
}

// Checks the link once, then again whenever a window gains focus, and repeats the upkeep pass
// while the model lives. The pause of tendEvery begins after a pass has ended, so passes started
// by this loop do not overlap. The weak pointer and the token live in the coroutine's frame; after
// each co_await the pointer must be tested before a member is used.
QCoro::Task<> Model::launch()
{
    const QPointer<Model> self(this);
    const CancelToken token = m_launch;
    co_await checkLink();
    if (!self) {
        co_return;
    }
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            // The signal also comes with a null window when focus leaves the application; only a
            // gain of focus asks for a check.
            if (window) {
                detach(checkLink(), "the link check");
            }
        });
    }
    while (self && !token.isCancelled()) {
        // A pass that fails ends only itself: upkeep goes on for the program's life.
        try {
            co_await tend();
        } catch (...) {
            if (self) {
                log(fillIn(modeltexts::upkeepFailed,
                           {{"reason", oneLine(words(std::current_exception()))}}));
            }
        }
        if (!self || token.isCancelled()) {
            co_return;
        }
        co_await m_services.main.sleep(tendEvery, token);
    }
}

// Takes one of three ways out: an install under way is cancelled and left to end the program, with
// no session the program ends at once, and otherwise the session is stopped first.
void Model::quit()
{
    if (m_updating) {
        // The install task ends the program once the install has ended.
        m_quitting = true;
        m_install.cancel();
        return;
    }
    if (!session) {
        m_services.desktop.terminate();
        return;
    }
    // A start may still be waiting for the owner to confirm the check number; a "no" settles that
    // before the session is stopped.
    answer(false);
    cancelling = true;
    detach(stopAndQuit(session), "the stop before quitting");
}

QCoro::Task<> Model::stopAndQuit(std::shared_ptr<Session> stopping)
{
    // Fetched before the wait, so that nothing is read through the model afterwards, when it may
    // be gone.
    Desktop &desktop = m_services.desktop;
    co_await stopping->stop();
    desktop.terminate();
}

void Model::watchSystem()
{
    // With the model as the context, nothing is delivered once it is gone.
    SystemEvents &system = m_services.system;
    connect(&system, &SystemEvents::screenLocked, this, &Model::screenLocked);
    connect(&system, &SystemEvents::screenUnlocked, this, &Model::screenUnlocked);
    connect(&system, &SystemEvents::willSleep, this, &Model::willSleep);
    connect(&system, &SystemEvents::didWake, this, &Model::woke);
}

void Model::screenLocked()
{
    log(modeltexts::screenLocked);
    if (session) {
        session->setLocked(true);
    }
}

void Model::screenUnlocked()
{
    log(modeltexts::screenUnlocked);
    if (session) {
        session->setLocked(false);
    }
}

void Model::willSleep()
{
    log(modeltexts::goingToSleep);
    if (session) {
        stop(std::string(modeltexts::wentToSleep));
    }
}

void Model::woke()
{
    log(modeltexts::woke);
    if (!m_running && !m_busy) {
        standby.reset();
    }
}

void Model::setPicture(Picture picture)
{
    publish(m_picture, picture);
    m_services.defaults.set(pictureKey, std::string(rawValue(picture)));
    if (m_running && session) {
        detach(applyPicture(session, sessionValues(picture)), "the picture change");
    }
}

void Model::setAcceptTouch(bool on)
{
    publish(m_acceptTouch, on);
    m_services.defaults.set(touchKey, on);
    // setTouch() returns the state that took effect. Asked for true and answering false, it marks
    // touch as refused, while the stored setting stays on.
    if (m_running && session && session->setTouch(on) != on) {
        setTouchRefused(true);
    }
}

// changed() goes out before the value is stored, so a listener must read the model's field and not
// the stored key.
void Model::publishStored(bool &field, std::string_view key, bool on)
{
    publish(field, on);
    m_services.defaults.set(key, on);
}

void Model::setRelayOnly(bool on)
{
    publishStored(m_relayOnly, relayOnlyKey, on);
}

void Model::setMatchWindow(bool on)
{
    publishStored(m_matchWindow, matchWindowKey, on);
}

void Model::setSound(bool on)
{
    publishStored(m_sound, soundKey, on);
}

void Model::setAutoUpdateCheck(bool on)
{
    publishStored(m_autoUpdateCheck, autoUpdateCheckKey, on);
}

void Model::setSourceID(std::string sourceID)
{
    publish(m_sourceID, std::move(sourceID));
    // The parameter was moved from on the line before, so the value is taken from the field.
    m_services.defaults.set(sourceKey, m_sourceID);
}

void Model::setStayReady(bool on)
{
    publishStored(m_stayReady, stayReadyKey, on);
    if (m_kind == Kind::live) {
        const QPointer<Model> self(this);
        // Posted, so that the setter returns before the upkeep begins. The model may be gone by
        // the time the post runs, hence the weak pointer.
        m_services.main.post([self] {
            if (self) {
                detach(self->tend(), "the upkeep pass");
            }
        });
    }
}

void Model::show(const std::string &key)
{
    m_windows.show(key);
    Q_EMIT windowShown();
}

void Model::close(const std::string &key)
{
    m_windows.close(key);
}

void Model::setWindowContent(AppWindows::Kind kind, AppWindows::ContentFactory factory)
{
    m_windows.setContent(kind, std::move(factory));
}

void Model::lookForDevices()
{
    std::vector<DeviceSource::Device> present = DeviceSource::available(m_services.captureDevices);
    // setCaptureDevices() announces a change even for an equal list, so this comparison is what
    // keeps repeated looks from redrawing the windows.
    if (present != m_captureDevices) {
        setCaptureDevices(std::move(present));
    }
}

// Goes to the standard log file with the system's clock and reads nothing from the model, whereas
// log() uses the file and clock the model was given.
void Model::keep(std::string_view message)
{
    logfile::append(logfile::standardPath(), message, std::chrono::system_clock::now());
}

void Model::log(std::string_view message)
{
    logfile::append(m_services.logFile, message, m_services.clock.wallNow());
}

// Like the other functions here that call into derived, this keeps no result, so a changed field
// shows at the next read without a refresh.
std::string Model::carName() const
{
    return derived::carName(m_carLabel, m_linkedCount);
}

std::vector<std::string> Model::carNames() const
{
    return derived::carNames(linked.ids(), linked.names());
}

int Model::strength() const
{
    return derived::strength(m_numbers.receiver);
}

const std::array<std::string_view, 5> &Model::strengthWords()
{
    return modeltexts::strengthWords;
}

std::string Model::pictureWords() const
{
    return derived::pictureWords(m_picture, m_numbers);
}

std::string Model::carSide() const
{
    return derived::carSide(m_services.displays);
}

std::string Model::cleanRoom() const
{
    return derived::cleanRoom(m_room);
}

std::optional<std::string> Model::sourceName() const
{
    return derived::sourceName(m_sourceID, m_captureDevices);
}
