#pragma once

#include <string>
#include <vector>

#include "TolvoStream/start/Rendezvous.h"

class CaptureDevices;
class Clock;
class DisplayServer;
class KeepAwake;
class PointerEvents;
class Scheduler;
class ScreenCaptureService;
class SessionWebRtc;
class SoundTap;
class TestPictureStage;
class UserDefaults;

namespace network {
class InterfaceAddresses;
}

// What a streaming session runs on. Every service must outlive the session.
struct SessionPlatform
{
    Scheduler &main;
    const Clock &clock;
    DisplayServer &displays;
    ScreenCaptureService &captures;
    PointerEvents &pointerEvents;
    const network::InterfaceAddresses &interfaces;
    TestPictureStage &testPicture;
    rendezvous::Service service; // where the rendezvous commands go
    SessionWebRtc &webRtc;
    CaptureDevices &captureDevices;
    // This computer's sound output; null where it cannot be taken.
    SoundTap *systemSound;
    const UserDefaults &defaults; // the address offered on the phone's hotspot
    KeepAwake &keepAwake;
    std::string computerName; // the name the car is greeted with; "Computer" when empty
    // Addresses ICE gathers besides those it finds by itself ("127.0.0.1" where the car is
    // reachable only through loopback).
    std::vector<std::string> extraLocalAddresses{};
};
