/*
 * Builds the whole set of preview services once and lends it to models. The conditions reach only
 * the pointer events, the laptop and the screen capture; the rest is the same for each preview.
 * Power and the updater are real classes fed with preview parts, so their own logic still runs,
 * but on fixed answers.
 */
#include "PreviewServices.h"

#include "TolvoStream/link/LinkedScreens.h"
#include "core/BuildSettings.h"
#include "core/Json.h"

// Members are built in the order the header declares them, not in the order of this list. The
// laptop and the displays must stay declared before m_power, and m_files before m_updates, because
// the later ones are made from them.
PreviewServices::PreviewServices(PreviewConditions conditions)
    : m_pointerEvents(conditions.permissionsGiven)
    , m_laptop(conditions.lidClosed)
    , m_power({.supplies = m_laptop, .lidSensors = {&m_laptop}, .displays = m_displays})
    , m_defaults(UserDefaults::inMemory())
    , m_updates({.context = {.makeTransport = [] { return std::make_unique<NoNetwork>(); },
                             .files = m_files,
                             .origin = std::string(buildSettings::serviceOrigin),
                             .team = {},
                             .keys = {}},
                 .bundle = std::nullopt,
                 .current = Updater::Version::parse(version),
                 .system = *Updater::Version::parse("14.2"),
                 .applicationFolders = {},
                 .relaunch = [](const std::filesystem::path &) { return false; },
                 .currentText = std::string(version)})
    , m_screenCapture(conditions.permissionsGiven)
{
    // The link store is the settings' list of screen ids: one screen, without a name, so that a
    // linked count of 1 shows one car.
    m_defaults->set(LinkedScreens::idsKey, Json::array_t{std::string(linkedScreen)});
}

PreviewServices::~PreviewServices() = default;

ModelServices PreviewServices::services()
{
    // The same m_time is both scheduler and clock, so the two can't disagree. Repeated calls hand
    // out the same parts and the same in-memory settings: what one model writes there, a second
    // model on this object would find. Separate pictures therefore need separate PreviewServices.
    return {.main = m_time,
            .clock = m_time,
            .displays = m_displays,
            .pointerEvents = m_pointerEvents,
            .captureDevices = m_captureDevices,
            .power = m_power,
            .defaults = *m_defaults,
            .secrets = m_secrets,
            .http = m_http,
            .sessions = m_sessions,
            .links = m_links,
            .system = m_system,
            .desktop = m_desktop,
            .updates = m_updates,
            .screenCapture = m_screenCapture,
            .loginItem = m_loginItem,
            .systemSound = m_systemSound,
            .origin = std::string(buildSettings::serviceOrigin),
            .computerName = std::string(computerName),
            // A preview keeps no log: no file is ever opened at an empty path.
            .logFile = {}};
}
