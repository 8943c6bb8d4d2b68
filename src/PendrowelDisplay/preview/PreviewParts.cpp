/*
 * Answers the model's platform interfaces with constants, so that a preview runs without asking
 * the machine anything. An answer is a fixed value, an empty or null result, or an error value,
 * and calls that would change something do nothing. The only state is the flag that three of the
 * classes take when made, and no method writes it afterwards, so the order of calls has no effect
 * on the answers. Two helpers are reached through the factories: NoLinks hands out an attempt that
 * fails when used, and TappableSound a tap that tells its format but yields no device.
 */
#include "PreviewParts.h"

#include "core/Failure.h"

namespace {

// 1 January 2026, 09:41 UTC: a preview's every "now".
constexpr std::chrono::seconds stillWallTime{1'767'260'460};

// Tells the linking flow that a preview has no phone to link with.
class NoLinkAttempt final : public LinkAttempt
{
public:
    std::string link() const override { return {}; }

    // The co_return after the throw is never reached, but it makes this a coroutine. The failure
    // is therefore kept in the task and comes out where the task is awaited; without it the
    // exception would leave the call itself.
    QCoro::Task<> open() override
    {
        throw ::Failure("a preview links with no phone");
        co_return;
    }

    // Fails in the same way as open(), and the unreachable co_return again keeps it a coroutine.
    QCoro::Task<MacLinker::Received> wait() override
    {
        throw ::Failure("a preview links with no phone");
        co_return MacLinker::Received{};
    }

    void cancel() override {}
};

// Stands for a tap of the computer's sound that nothing reads.
class SilentTap final : public Tap
{
public:
    TapStatus readFormat(TapFormat &format) override
    {
        // The sizes must agree with each other: 2 channels of 32 bits make 8 bytes a frame, and
        // with one frame in a packet a packet is 8 bytes too. At 48000 frames a second that
        // describes 384000 bytes a second.
        format = {.sampleRate = 48000,
                  .formatId = TapFormat::linearPcm,
                  .formatFlags = TapFormat::isFloat | TapFormat::isPacked,
                  .bytesPerPacket = 8,
                  .framesPerPacket = 1,
                  .bytesPerFrame = 8,
                  .channelsPerFrame = 2,
                  .bitsPerChannel = 32};
        return 0;
    }

    // Only the status is filled in. It is nonzero, unlike the 0 that comes with a format or a tap,
    // so a caller has to look at the status before using what was made.
    TapMade<TapDevice> makeDevice(const std::string &) override { return {.status = noDevice}; }

private:
    static constexpr TapStatus noDevice = -1;
};

} // namespace

// Both readings of elapsed time stay at zero, so the difference between two readings is zero as
// well, however long the render takes.
double StillTime::uptimeSeconds() const
{
    return 0;
}

std::chrono::nanoseconds StillTime::continuousNow() const
{
    return {};
}

SystemTime StillTime::wallNow() const
{
    return SystemTime(stillWallTime);
}

std::uint64_t StillTime::hostTimeNs() const
{
    return 0;
}

// The work is destroyed on return without being run. Code that waits for posted work to finish
// would wait for ever here.
void StillTime::post(Work) {}

// The spec is dropped together with whatever it was to run, and the caller gets an empty timer.
Timer StillTime::schedule(TimerSpec)
{
    return {};
}

bool PreviewDisplays::virtualDisplaysSupported()
{
    return false;
}

// Agrees with virtualDisplaysSupported(). The termination handler is dropped uncalled, since there
// is no display that could end.
std::unique_ptr<VirtualDisplayHandle>
PreviewDisplays::createVirtualDisplay(const VirtualDisplayDescriptor &, TerminationHandler)
{
    return nullptr;
}

// This list, mainDisplay(), isBuiltin(), bounds() and screenName() all rest on the one id,
// builtIn. A second display would have to be added to each of them that should know it.
std::vector<DisplayId> PreviewDisplays::onlineDisplays()
{
    return {builtIn};
}

// Another id, say 2, gets a default rectangle and not an error; screenName() likewise gives it an
// empty name.
RectF PreviewDisplays::bounds(DisplayId display)
{
    return display == builtIn ? RectF{.x = 0, .y = 0, .width = 1440, .height = 900} : RectF{};
}

bool PreviewDisplays::isInMirrorSet(DisplayId)
{
    return false;
}

DisplayId PreviewDisplays::mainDisplay()
{
    return builtIn;
}

bool PreviewDisplays::isBuiltin(DisplayId display)
{
    return display == builtIn;
}

std::uint32_t PreviewDisplays::vendorNumber(DisplayId)
{
    return 0;
}

std::string PreviewDisplays::screenName(DisplayId display)
{
    return display == builtIn ? "Built-in Display" : "";
}

// Null means that no change of the arrangement can even be started.
std::unique_ptr<DisplayConfiguration> PreviewDisplays::beginConfiguration()
{
    return nullptr;
}

std::optional<PointF> PreviewDisplays::pointerLocation()
{
    return std::nullopt;
}

bool PreviewDisplays::pointerCanReach(PointF)
{
    return false;
}

void PreviewDisplays::warpPointer(PointF) {}

// The flag decides only what isTrusted() says. Asking for trust leaves it as it is, and posting
// returns false even when it is true.
PreviewPointerEvents::PreviewPointerEvents(bool trusted)
    : m_trusted(trusted)
{}

bool PreviewPointerEvents::isTrusted()
{
    return m_trusted;
}

void PreviewPointerEvents::askForTrust() {}

bool PreviewPointerEvents::postMouse(Mouse, DisplayId, PointF)
{
    return false;
}

bool PreviewPointerEvents::postScroll(std::int32_t, std::int32_t)
{
    return false;
}

std::vector<CaptureDeviceInfo> NoCaptureDevices::videoDevices()
{
    return {};
}

std::optional<CaptureDeviceInfo> NoCaptureDevices::device(const std::string &)
{
    return std::nullopt;
}

// Refuses straight away, whatever the kind of media or the device, and no question is put to the
// user.
bool NoCaptureDevices::requestAccess(MediaKind, const std::string &)
{
    return false;
}

std::vector<VideoFormat> NoCaptureDevices::formats(const std::string &)
{
    return {};
}

std::vector<CaptureDeviceInfo> NoCaptureDevices::linkedDevices(const std::string &)
{
    return {};
}

std::vector<CaptureDeviceInfo> NoCaptureDevices::soundDevices()
{
    return {};
}

std::unique_ptr<CaptureSession> NoCaptureDevices::makeSession()
{
    return nullptr;
}

SecretLookup<Bytes> EmptySecretStore::find(const SecretQuery &)
{
    return {};
}

// An update finds nothing to change, and an add is then refused, so a value offered in either way
// is not there for a later find().
SecretStore::UpdateResult EmptySecretStore::update(const SecretQuery &, ByteView)
{
    return UpdateResult::notFound;
}

bool EmptySecretStore::add(const SecretQuery &, ByteView)
{
    return false;
}

void EmptySecretStore::remove(const SecretQuery &) {}

std::unique_ptr<SecretStore::Watch> EmptySecretStore::watchUnlocks(std::function<void()>)
{
    return nullptr;
}

// The failure is a returned value, not an exception, so callers go through their ordinary error
// path.
QCoro::Task<HttpOutcome<HttpResponse>> NoNetwork::send(HttpRequest)
{
    co_return HttpError{.kind = HttpError::Kind::network, .message = "a preview has no network"};
}

QCoro::Task<HttpOutcome<DownloadResponse>>
NoNetwork::download(HttpRequest, std::filesystem::path, std::uint64_t)
{
    co_return HttpError{.kind = HttpError::Kind::network, .message = "a preview has no network"};
}

std::shared_ptr<Session> NoSessions::make(SessionOptions)
{
    return nullptr;
}

QCoro::Task<std::optional<rendezvous::WaitingScreen>>
NoSessions::findWaitingScreen(std::vector<Bytes>)
{
    co_return std::nullopt;
}

// Hands out a real object, not null, so the failure appears only once the attempt is opened or
// waited for. Its link is empty until then and stays so.
std::unique_ptr<LinkAttempt> NoLinks::attempt(std::optional<std::string>)
{
    return std::make_unique<NoLinkAttempt>();
}

QCoro::Task<std::optional<MacLink::Channel::Note>> NoLinks::hear(Bytes)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<MacLinker::HeardNames>> NoLinks::hearNames(Bytes)
{
    co_return std::nullopt;
}

// Finishes without an error although the message is dropped, so the sender can't tell that nobody
// heard it.
QCoro::Task<> NoLinks::say(std::string, Bytes)
{
    co_return;
}

QCoro::Task<std::optional<MacLinker::Status>> NoLinks::status(Bytes)
{
    co_return std::nullopt;
}

std::unique_ptr<SystemEvents::Hold> QuietSystemEvents::sleepDelay(const std::string &)
{
    return nullptr;
}

std::unique_ptr<SystemEvents::Hold> QuietSystemEvents::lidSwitchBlock(const std::string &)
{
    return nullptr;
}

void IdleDesktop::openURL(const std::string &) {}

int IdleDesktop::runAlert(const Alert &)
{
    return 0;
}

void IdleDesktop::reveal(const std::filesystem::path &) {}

bool IdleDesktop::openDisplaySettings()
{
    return false;
}

void IdleDesktop::terminate() {}

PreviewLaptop::PreviewLaptop(bool lidClosed)
    : m_lidClosed(lidClosed)
{}

// The list is given whole each time, never as nullopt: mains power is online, and the battery is
// present but not online.
std::optional<std::vector<PowerSupply>> PreviewLaptop::read() const
{
    return std::vector<PowerSupply>{
        {.name = "AC", .type = "Mains", .online = true},
        {.name = "BAT0", .type = "Battery", .online = false},
    };
}

// The optional holds a value for an open lid too. Callers must look at the value, because testing
// only for presence would read an open lid as true.
std::optional<bool> PreviewLaptop::lidClosed() const
{
    return m_lidClosed;
}

PreviewScreenCapture::PreviewScreenCapture(bool allowed)
    : m_allowed(allowed)
{}

bool PreviewScreenCapture::isAllowed() const
{
    return m_allowed;
}

void PreviewScreenCapture::request() {}

bool LoginItemOff::isEnabled() const
{
    return false;
}

void LoginItemOff::enable() {}

void LoginItemOff::disable() {}

TapMade<Tap> TappableSound::makeTap(const std::string &, TapMuting)
{
    return {.status = 0, .made = std::make_unique<SilentTap>()};
}

std::unique_ptr<TapWatch> TappableSound::watchTapPossible(TapPossibleHandler onAnswer) const
{
    // The handler runs inside this call, before the caller has the watch in its hands, so it must
    // not count on the watch being stored yet.
    onAnswer(true);
    return std::make_unique<TapWatch>();
}
