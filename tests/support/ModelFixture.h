#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "FakeHttpTransport.h"
#include "MemorySecretStore.h"
#include "ModelFakes.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelServices.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "SimCaptureDevices.h"
#include "SimDisplayServer.h"
#include "SimPointerEvents.h"
#include "SimSoundTap.h"
#include "TolvoDisplayKit/Power.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "VirtualTime.h"
#include "core/Base64.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/PosixFileOperations.h"

// Simulated services for an app model, in virtual time, with its log file in a folder of its own.
// `system` is the fake system events unless a test passes others to services().
struct ModelFixture
{
    QTemporaryDir folder;
    VirtualTime time;
    SimDisplayServer displays;
    SimPointerEvents pointerEvents;
    SimCaptureDevices captureDevices;
    FakeLaptop laptop; // on battery with the lid open
    Power power{{.supplies = laptop, .lidSensors = {&laptop}, .displays = displays}};
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    MemorySecretStore secrets;
    FakeHttpTransport http;
    FakeSessionFactory sessions;
    FakeLinkService links;
    FakeSystemEvents system;
    FakeDesktop desktop;
    FakeScreenCaptureAccess screenCapture;
    FakeLoginItem loginItem;
    SimSoundTap systemSound;
    PosixFileOperations files;
    // A copy built for development, run from no bundle, until a test says otherwise. The service
    // cannot be reached, so that a copy given a version finds nothing when upkeep looks.
    UpdateServices updates{
        .context =
            {.makeTransport =
                 [] {
                     auto transport = std::make_unique<FakeHttpTransport>();
                     transport->enqueue(HttpError{HttpError::Kind::network, "the network is down"});
                     return transport;
                 },
             .files = files,
             .origin = "https://pendrowel.example",
             .team = {},
             .keys = {}},
        .bundle = std::nullopt,
        .current = std::nullopt,
        .system = {},
        .applicationFolders = {},
        .relaunch = [this](const std::filesystem::path &bundle) {
            relaunched.push_back(bundle);
            return relaunchStarts;
        }};
    std::vector<std::filesystem::path> relaunched;
    bool relaunchStarts = true;

    std::filesystem::path logFile() const
    {
        return std::filesystem::path(folder.path().toStdString()) / "Pendrowel Display.log";
    }

    ModelServices services() { return services(system); }

    ModelServices services(SystemEvents &events) { return services(events, updates); }

    // The model on another link service, such as the real one against a stand-in service.
    ModelServices services(LinkService &linkService)
    {
        return services(system, updates, linkService);
    }

    ModelServices services(SystemEvents &events, const UpdateServices &updateServices)
    {
        return services(events, updateServices, links);
    }

    ModelServices
    services(SystemEvents &events, const UpdateServices &updateServices, LinkService &linkService)
    {
        return {.main = time,
                .clock = time,
                .displays = displays,
                .pointerEvents = pointerEvents,
                .captureDevices = captureDevices,
                .power = power,
                .defaults = *defaults,
                .secrets = secrets,
                .http = http,
                .sessions = sessions,
                .links = linkService,
                .system = events,
                .desktop = desktop,
                .updates = updateServices,
                .screenCapture = screenCapture,
                .loginItem = loginItem,
                .systemSound = systemSound,
                .origin = "https://pendrowel.example",
                .computerName = "Test Mac",
                .logFile = logFile()};
    }

    // A channel to the phone, as a finished link leaves it in the keychain.
    void storeChannel()
    {
        secrets.put(std::string(LinkedScreens::keychainService),
                    std::string(LinkedScreens::channelAccount),
                    toBytes(base64Encode(Bytes(32, 7))));
    }

    // The sleep delays taken from the system and not yet given back.
    std::size_t sleepDelaysHeld() const
    {
        std::size_t held = 0;
        for (const auto &hold : system.holds) {
            held += hold->kind == "sleep delay" && !hold->dropped ? 1 : 0;
        }
        return held;
    }

    // Ends what a test left waiting, a linking attempt, the sessions' starts and stops and the
    // timers, and then the model, so that no task outlives the test.
    void settle(std::unique_ptr<Model> &model)
    {
        if (model && links.attempts.size() > static_cast<std::size_t>(links.cancels)) {
            model->cancelLinking();
        }
        for (const auto &session : sessions.made) {
            session->finishStart(FakeSession::Outcome::cancelled);
            session->finishStop();
        }
        time.advance(std::chrono::minutes(10));
        model.reset();
        time.runPosted();
    }

    // The messages of the log file's lines, without their time stamps.
    std::vector<std::string> loggedMessages() const
    {
        std::vector<std::string> messages;
        std::ifstream file(logFile());
        for (std::string line; std::getline(file, line);) {
            const auto space = line.find(' ');
            messages.push_back(space == std::string::npos ? line : line.substr(space + 1));
        }
        return messages;
    }
};
