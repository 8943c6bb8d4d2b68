/*
 * Builds the model from its services and wires its parts together. A setter for a stored setting
 * writes it to m_stored, emits changed() and, where a running session or the upkeep is concerned,
 * passes the change on. System events and window focus are routed to the session control and the
 * upkeep, while the derived values are computed afresh from the fields, the link store and the
 * displays. Background work is detached, so its outcome comes back through the parts' calls and
 * not to the caller here.
 */
#include "Model.h"

#include <chrono>
#include <system_error>

#include <QGuiApplication>
#include <QWindow>

#include "DerivedValues.h"
#include "Desktop.h"
#include "LinkService.h"
#include "LogFile.h"
#include "ModelTexts.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoStream/link/MacLinker.h"
#include "TolvoStream/start/Rendezvous.h"
#include "UpdateServices.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "core/ServiceOrigin.h"
#include "platform/defaults/UserDefaults.h"

// Members are made in the order the header declares them, m_services first, so the later
// initializers read the member and not the moved-from parameter. The calls handed to the parts
// capture this while later members do not exist yet; a part must not use them in its constructor.
Model::Model(ModelServices services)
    : m_services(std::move(services))
    , m_stored(m_services.defaults, PointerInjector::isAllowed(m_services.pointerEvents))
    , m_linked(m_services.secrets, m_services.defaults)
    , m_linking(m_services.links, m_linked, m_services.computerName, linkingCalls())
    , m_sessions(m_services, m_stored, m_linked, sessionCalls())
    , m_updates(m_services.updates,
                m_services.desktop,
                m_services.main,
                m_services.clock,
                updateCalls())
    , m_upkeep(m_services, m_stored, m_linked, upkeepCalls())
{
    // Written directly and not through the setters: nobody can be connected to changed() yet.
    m_fields.linkedCount = static_cast<int>(m_linked.ids().size());
    m_fields.canHear = m_linked.channel().has_value();
    // While the keyring is locked the channel may be unreadable, so canHear is worked out again at
    // each unlock. The watch is kept in a member for as long as the model lives.
    m_keychainWatch =
        m_linked.keychain.watchUnlocks([this] { setCanHear(m_linked.channel().has_value()); });
    watchSystem();
    if (!m_stored.setupDone()) {
        // The timer goes with the model, so the offer never outlives it.
        m_setupOffer =
            m_services.main.after(setupDelay, [this] { show(std::string(AppWindows::setupKey)); });
    }
    // The link is checked again whenever one of the program's windows comes forward.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            // The window is null when the focus leaves the program, which needs no check.
            if (window) {
                detach(m_upkeep.checkLink(), "the link check");
            }
        });
    }
    // Started last, when every member the upkeep may call back into exists.
    detach(m_upkeep.run(), "upkeep");
}

Model::~Model() = default;

void Model::quit()
{
    // During an install the update flow takes over the quitting, and the sessions are not asked.
    if (m_updates.quitDuringInstall()) {
        return;
    }
    m_sessions.quit();
}

void Model::watchSystem()
{
    // With the model as the context, nothing is delivered once it is gone.
    SystemEvents &system = m_services.system;
    connect(&system, &SystemEvents::screenLocked, this, [this] { m_sessions.screenLocked(true); });
    connect(&system, &SystemEvents::screenUnlocked, this, [this] {
        m_sessions.screenLocked(false);
    });
    connect(&system, &SystemEvents::willSleep, this, [this] { m_sessions.willSleep(); });
    connect(&system, &SystemEvents::didWake, this, [this] { m_upkeep.woke(); });
}

void Model::setPicture(Picture picture)
{
    m_stored.setPicture(picture);
    // Stored before it is announced, so that a window redrawing on the signal reads the new value.
    Q_EMIT changed();
    m_sessions.pictureChanged(picture);
}

void Model::setAcceptTouch(bool on)
{
    m_stored.setAcceptTouch(on);
    Q_EMIT changed();
    m_sessions.touchChanged(on);
}

void Model::setRelayOnly(bool on)
{
    // Stored and announced only; unlike the picture and touch setters, this one passes nothing to
    // the session control.
    m_stored.setRelayOnly(on);
    Q_EMIT changed();
}

void Model::setMatchWindow(bool on)
{
    m_stored.setMatchWindow(on);
    Q_EMIT changed();
}

void Model::setSound(bool on)
{
    m_stored.setSound(on);
    Q_EMIT changed();
}

void Model::setAutoUpdateCheck(bool on)
{
    m_stored.setAutoUpdateCheck(on);
    Q_EMIT changed();
}

void Model::setSourceID(std::string sourceID)
{
    m_stored.setSourceID(std::move(sourceID));
    Q_EMIT changed();
}

void Model::setStayReady(bool on)
{
    m_stored.setStayReady(on);
    Q_EMIT changed();
    // The pass runs from the scheduler after this setter has returned. The model may be gone by
    // then, which the QPointer shows by turning null.
    const QPointer<Model> self(this);
    m_services.main.post([self] {
        if (self) {
            detach(self->m_upkeep.tend(), "the upkeep pass");
        }
    });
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
    // setCaptureDevices() announces even an equal list, so the comparison is what spares the
    // windows a redraw. The order of the devices counts as a difference.
    if (present != m_fields.captureDevices) {
        setCaptureDevices(std::move(present));
    }
}

std::string Model::words(const std::exception_ptr &error, const std::string &origin)
{
    // The error must not be null, as rethrowing a null pointer is undefined. The first matching
    // handler wins: the two transport failures have empty bodies and fall out to the sentence
    // naming the host, and the others return their own text.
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
    return fillIn(modeltexts::couldNotReach, {{"host", hostOf(origin)}});
}

void Model::tell(std::string kind)
{
    // Without a channel there is no phone to write to, and the note is dropped.
    if (const std::optional<Bytes> channel = m_linked.channel()) {
        detach(m_services.links.say(std::move(kind), *channel), "a note to the phone");
    }
}

void Model::log(std::string_view message)
{
    logfile::append(m_services.logFile, message, m_services.clock.wallNow());
}

std::string Model::carName() const
{
    return derived::carName(m_fields.carLabel, m_fields.linkedCount);
}

std::vector<std::string> Model::carNames() const
{
    return derived::carNames(m_linked.ids(), m_linked.names());
}

int Model::strength() const
{
    return derived::strength(m_fields.numbers.receiver);
}

const std::array<std::string_view, 5> &Model::strengthWords()
{
    return modeltexts::strengthWords;
}

std::string Model::pictureWords() const
{
    return derived::pictureWords(picture(), m_fields.numbers);
}

std::string Model::carSide() const
{
    return derived::carSide(m_services.displays);
}

std::string Model::cleanRoom() const
{
    return derived::cleanRoom(m_fields.room);
}

std::optional<std::string> Model::sourceName() const
{
    return derived::sourceName(sourceID(), m_fields.captureDevices);
}
