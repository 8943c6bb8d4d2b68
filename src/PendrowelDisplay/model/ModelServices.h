#pragma once

#include <filesystem>
#include <string>

class CaptureDevices;
class Clock;
class Desktop;
class DisplayServer;
class HttpTransport;
class LinkService;
class LoginItem;
class PointerEvents;
class Power;
class Scheduler;
class ScreenCaptureAccess;
class SecretStore;
class SessionFactory;
class SoundTap;
class SystemEvents;
class UserDefaults;
struct UpdateServices;

// Everything the app model reaches outside itself. The program fills it with the machine's real
// services; previews and tests with simulated ones, so that neither reads the machine. Every
// service must outlive the model.
struct ModelServices
{
    Scheduler &main;
    const Clock &clock;
    DisplayServer &displays;
    PointerEvents &pointerEvents;
    CaptureDevices &captureDevices;
    const Power &power;
    UserDefaults &defaults;
    SecretStore &secrets;
    HttpTransport &http;
    SessionFactory &sessions;
    LinkService &links;
    SystemEvents &system;
    Desktop &desktop;
    const UpdateServices &updates;
    ScreenCaptureAccess &screenCapture;
    LoginItem &loginItem;
    const SoundTap &systemSound; // asked whether its tap can run here
    std::string origin; // the web service, "https://host"
    std::string computerName; // as the phone shows this computer
    std::filesystem::path logFile; // where the model's own log lines go
};
