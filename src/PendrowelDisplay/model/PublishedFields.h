#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "ModelTexts.h"
#include "TolvoStream/session/SessionNumbers.h"
#include "TolvoStream/sources/DeviceSource.h"
#include "TolvoStream/updater/UpdaterRelease.h"

// The values of the app model's published fields that are not stored settings, as the model keeps
// them; the model's accessors read and write them.
struct PublishedFields
{
    std::string room;
    bool testPicture = false;
    bool touchRefused = false;
    std::vector<DeviceSource::Device> captureDevices;
    std::optional<std::string> sendingDevice;
    SessionNumbers numbers;
    bool showDetails = false;
    bool showCodeEntry = false;
    bool running = false;
    bool busy = false;
    std::string status{modeltexts::notSending};
    std::string detail;
    std::optional<std::string> notice;
    std::optional<std::string> checkNumber;
    bool canHear = false;
    bool removed = false;
    std::optional<std::string> carLabel;
    std::optional<std::string> waitingRoom;
    int linkedCount = 0;
    std::optional<QImage> linkCode;
    std::string linkStatus;
    std::optional<std::string> linkNumber;
    std::optional<Updater::Release> update;
    std::string updateNote;
    bool updating = false;
};
