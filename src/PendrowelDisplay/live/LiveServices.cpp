/*
 * Builds the services of the running program as members of one object and bundles them for the
 * model. The desktop backends are made early, their parts are picked out once, and the power
 * state, the links and the model all draw on those same parts. Members are built in the order the
 * header declares them, so one may use only those declared above it, and they are destroyed in
 * reverse. Once all are built, the constructor writes its two launch lines to the log.
 */
#include "LiveServices.h"

#include <QDBusConnection>

#include "ApplicationTexts.h"
#include "PendrowelDisplay/model/LogFile.h"
#include "TolvoStream/session/ComputerName.h"
#include "core/Placeholders.h"
#include "core/ServiceOrigin.h"
#include "platform/http/ServiceAuthorities.h"

namespace {

constexpr std::string_view applicationName = "Pendrowel Display";

// Empty when unreadable: the login item then writes nothing.
std::filesystem::path runningExecutable()
{
    // The code is not looked at: passing it makes a failed read return an empty path instead of
    // throwing.
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

} // namespace

LiveServices::DesktopParts LiveServices::partsOf(DesktopSessionPlatform &desktop)
{
    // The result holds references, so it must not outlive what `desktop` hands out; m_desktop is
    // declared above m_parts and is therefore built before it and destroyed after it.
    return {.main = desktop.main(),
            .clock = desktop.clock(),
            .displays = desktop.displays(),
            .pointerEvents = desktop.pointerEvents(),
            .captureDevices = desktop.captureDevices()};
}

// The power supplies and both lid sensors are missing from this list but are still built before
// m_power takes them, because the header declares them above it. Moving them below m_power would
// hand it objects that do not exist yet.
LiveServices::LiveServices()
    : m_origin(serviceOrigin())
    , m_defaults(UserDefaults::atPath(UserDefaults::standardPath()))
    , m_http(serviceAuthorities())
    , m_desktop(*m_defaults, {})
    , m_parts(partsOf(m_desktop))
    , m_power({.supplies = m_supplies,
               .lidSensors = {&m_logindLid, &m_procfsLid},
               .displays = m_parts.displays})
    , m_system(QDBusConnection::systemBus(),
               QDBusConnection::sessionBus(),
               std::string(applicationName))
    , m_sessions(m_desktop.platform({.http = m_http, .origin = m_origin}))
    , m_links(
          {.http = m_http, .scheduler = m_parts.main, .clock = m_parts.clock, .origin = m_origin})
    , m_updates({.context = Updater::fromBuild(),
                 .bundle = Updater::runningBundle(),
                 .current = Updater::current(),
                 .system = Updater::system(),
                 .applicationFolders = Updater::applicationFolders(),
                 .relaunch =
                     [](const std::filesystem::path &bundle) { return Updater::relaunch(bundle); },
                 .currentText = Updater::currentText()})
    , m_loginItem(AutostartLoginItem::standardFolder(), runningExecutable())
{
    // Reads m_updates, which is complete by now; without a current text the line names the
    // development version.
    const std::string version =
        m_updates.currentText.value_or(std::string(applicationtexts::developmentVersion));
    logfile::append(logfile::standardPath(),
                    fillIn(applicationtexts::startedVersion, {{"version", version}}),
                    m_parts.clock.wallNow());
    logfile::append(logfile::standardPath(), m_desktop.desktopChoice(), m_parts.clock.wallNow());
}

LiveServices::~LiveServices() = default;

ModelServices LiveServices::services()
{
    return {.main = m_parts.main,
            .clock = m_parts.clock,
            .displays = m_parts.displays,
            .pointerEvents = m_parts.pointerEvents,
            .captureDevices = m_parts.captureDevices,
            .power = m_power,
            .defaults = *m_defaults,
            .secrets = m_secrets,
            .http = m_http,
            .sessions = m_sessions,
            .links = m_links,
            .system = m_system,
            .desktop = m_desktopShell,
            .updates = m_updates,
            .screenCapture = m_screenCapture,
            .loginItem = m_loginItem,
            .systemSound = m_desktop.systemSound(),
            .origin = m_origin,
            .computerName = computerName(),
            .logFile = logfile::standardPath()};
}
