#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/LinkService.h"
#include "PendrowelDisplay/model/LoginItem.h"
#include "PendrowelDisplay/model/ScreenCaptureAccess.h"
#include "PendrowelDisplay/model/Session.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "platform/audio/SoundTap.h"
#include "platform/devices/CaptureDevices.h"
#include "platform/display/DisplayServer.h"
#include "platform/http/HttpTransport.h"
#include "platform/input/PointerEvents.h"
#include "platform/keychain/SecretStore.h"
#include "platform/power/LidSensor.h"
#include "platform/power/PowerSupplies.h"
#include "platform/system/SystemEvents.h"

// The fixed, in-process services a preview model stands on. Each gives the same answers on every
// machine and reads nothing of it, so that what a preview shows never depends on where it is made.

// Time that stands still: a fixed "now", and work that is kept off for ever, so that nothing a
// preview schedules (a timer, an animation step, a wait) ever runs.
class StillTime final : public Clock, public Scheduler
{
public:
    double uptimeSeconds() const override;
    std::chrono::nanoseconds continuousNow() const override;
    SystemTime wallNow() const override;
    std::uint64_t hostTimeNs() const override;

    void post(Work work) override;
    Timer schedule(TimerSpec spec) override;
};

// One built-in display of 1440 × 900 points, which nothing can change, add to or point into.
class PreviewDisplays final : public DisplayServer
{
public:
    static constexpr DisplayId builtIn = 1;

    bool virtualDisplaysSupported() override;
    std::unique_ptr<VirtualDisplayHandle>
    createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                         TerminationHandler onTerminated) override;
    std::vector<DisplayId> onlineDisplays() override;
    RectF bounds(DisplayId display) override;
    bool isInMirrorSet(DisplayId display) override;
    DisplayId mainDisplay() override;
    bool isBuiltin(DisplayId display) override;
    std::uint32_t vendorNumber(DisplayId display) override;
    std::string screenName(DisplayId display) override;
    std::unique_ptr<DisplayConfiguration> beginConfiguration() override;
    std::optional<PointF> pointerLocation() override;
    bool pointerCanReach(PointF location) override;
    void warpPointer(PointF location) override;
};

// Pointer events allowed or not, as made; none is ever posted.
class PreviewPointerEvents final : public PointerEvents
{
public:
    explicit PreviewPointerEvents(bool trusted);

    bool isTrusted() override;
    void askForTrust() override;
    bool postMouse(Mouse kind, DisplayId display, PointF point) override;
    bool postScroll(std::int32_t wheel1, std::int32_t wheel2) override;

private:
    bool m_trusted;
};

// No capture device is plugged in.
class NoCaptureDevices final : public CaptureDevices
{
public:
    std::vector<CaptureDeviceInfo> videoDevices() override;
    std::optional<CaptureDeviceInfo> device(const std::string &id) override;
    bool requestAccess(MediaKind kind, const std::string &deviceID) override;
    std::vector<VideoFormat> formats(const std::string &deviceID) override;
    std::vector<CaptureDeviceInfo> linkedDevices(const std::string &videoID) override;
    std::vector<CaptureDeviceInfo> soundDevices() override;
    std::unique_ptr<CaptureSession> makeSession() override;
};

// A secret store that holds nothing and keeps nothing.
class EmptySecretStore final : public SecretStore
{
public:
    SecretLookup<Bytes> find(const SecretQuery &query) override;
    UpdateResult update(const SecretQuery &query, ByteView value) override;
    bool add(const SecretQuery &query, ByteView value) override;
    void remove(const SecretQuery &query) override;
    std::unique_ptr<Watch> watchUnlocks(std::function<void()> mayRead) override;
};

// No network: every request fails at once, before anything is sent.
class NoNetwork final : public HttpTransport
{
public:
    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest request) override;
    QCoro::Task<HttpOutcome<DownloadResponse>> download(HttpRequest request,
                                                        std::filesystem::path destination,
                                                        std::uint64_t maxBytes) override;
};

// A preview never streams: no session is made and no car screen waits.
class NoSessions final : public SessionFactory
{
public:
    std::shared_ptr<Session> make(SessionOptions options) override;
    QCoro::Task<std::optional<rendezvous::WaitingScreen>>
    findWaitingScreen(std::vector<Bytes> secrets) override;
};

// A preview never links: an attempt fails to open, and the phone is never heard.
class NoLinks final : public LinkService
{
public:
    std::unique_ptr<LinkAttempt> attempt(std::optional<std::string> macName) override;
    QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::HeardNames>> hearNames(Bytes channel) override;
    QCoro::Task<> say(std::string kind, Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::Status>> status(Bytes channel) override;
};

// The system never sleeps, wakes or locks, and nothing can hold it.
class QuietSystemEvents final : public SystemEvents
{
    Q_OBJECT

public:
    std::unique_ptr<Hold> sleepDelay(const std::string &why) override;
    std::unique_ptr<Hold> lidSwitchBlock(const std::string &why) override;
};

// A desktop that opens nothing, shows no alert (the default button is taken) and ends nothing.
class IdleDesktop final : public Desktop
{
public:
    void openURL(const std::string &url) override;
    int runAlert(const Alert &alert) override;
    void reveal(const std::filesystem::path &file) override;
    bool openDisplaySettings() override;
    void terminate() override;
};

// A laptop on mains power, its lid open or closed as made.
class PreviewLaptop final : public PowerSupplies, public LidSensor
{
public:
    explicit PreviewLaptop(bool lidClosed);

    std::optional<std::vector<PowerSupply>> read() const override;
    std::optional<bool> lidClosed() const override;

private:
    bool m_lidClosed;
};

// Screen capture allowed or not, as made; a request asks nobody.
class PreviewScreenCapture final : public ScreenCaptureAccess
{
public:
    explicit PreviewScreenCapture(bool allowed);

    bool isAllowed() const override;
    void request() override;

private:
    bool m_allowed;
};

// The login item is off and stays off.
class LoginItemOff final : public LoginItem
{
public:
    bool isEnabled() const override;
    void enable() override;
    void disable() override;
};

// The computer's sound can be tapped: a tap is made and tells its format, but no device is ever
// made from it, so nothing is heard or read.
class TappableSound final : public SoundTap
{
public:
    TapMade<Tap> makeTap(const std::string &name, TapMuting muting) override;
    // Answers at once that it could, and never again.
    std::unique_ptr<TapWatch> watchTapPossible(TapPossibleHandler onAnswer) const override;
};
