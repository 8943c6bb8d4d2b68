/*
 * Plays the session's outside world in memory. Stack::factory hands out a Factory that writes what
 * it is asked for, and what it makes, back into the Stack; the Connection made there does the same
 * with its senders, channel, descriptions and candidates. A test sets the switches first, lets the
 * session run, then reads the records or drives the channel and the held statistics by hand.
 * StandInService does the like for HTTP commands, and the last few fakes only count.
 */
#include "SessionFakes.h"

#include <utility>

#include "core/Clock.h"
#include "core/OneShot.h"
#include "core/Scheduler.h"

namespace fakeRtc {

namespace {

class Track final : public rtc::VideoTrack
{
public:
    explicit Track(std::string id)
        : m_id(std::move(id))
    {}

    std::string id() const override { return m_id; }

private:
    std::string m_id;
};

class SoundTrack final : public rtc::AudioTrack
{
public:
    explicit SoundTrack(std::string id)
        : m_id(std::move(id))
    {}

    std::string id() const override { return m_id; }

private:
    std::string m_id;
};

class SoundSource final : public rtc::AudioSource
{};

// Keeps a reference to the Stack, which therefore has to outlive the factory.
class Factory final : public rtc::PeerConnectionFactory
{
public:
    explicit Factory(Stack &stack)
        : m_stack(stack)
    {}

    std::shared_ptr<rtc::PeerConnection>
    createPeerConnection(const rtc::Configuration &configuration,
                         rtc::PeerConnectionObserver *observer) override
    {
        // Kept before the refusal, so a test can still see the configuration of a refused
        // connection.
        m_stack.configuration = configuration;
        if (m_stack.refuseConnection) {
            return nullptr;
        }
        // The order matters: offerSdp is copied before prepare runs, so prepare can override it
        // for this connection. While prepare runs, m_stack.connection still names the previous
        // connection, if there was one.
        auto connection = std::make_shared<Connection>(*observer, *m_stack.main);
        connection->offerSdp = m_stack.offerSdp;
        if (m_stack.prepare) {
            m_stack.prepare(*connection);
        }
        m_stack.connection = connection;
        return connection;
    }

    std::shared_ptr<rtc::VideoSource> createVideoSource() override
    {
        m_stack.videoSource = std::make_shared<VideoSource>();
        return m_stack.videoSource;
    }

    // The source is ignored: a track is only its id here, and frames do not pass from one to the
    // other.
    std::shared_ptr<rtc::VideoTrack> createVideoTrack(std::shared_ptr<rtc::VideoSource>,
                                                      std::string id) override
    {
        return std::make_shared<Track>(std::move(id));
    }

    std::shared_ptr<rtc::AudioSource> createAudioSource() override
    {
        return std::make_shared<SoundSource>();
    }

    std::shared_ptr<rtc::AudioTrack> createAudioTrack(std::shared_ptr<rtc::AudioSource>,
                                                      std::string id) override
    {
        return std::make_shared<SoundTrack>(std::move(id));
    }

private:
    Stack &m_stack;
};

} // namespace

// Stores and counts the write even when it refuses it. Writing parameters with no encodings to a
// new sender leaves current empty and writes at 1, and returns false.
bool Sender::setParameters(const rtc::RtpParameters &parameters)
{
    current = parameters;
    ++writes;
    return !parameters.encodings.empty();
}

bool Channel::sendText(std::string_view utf8)
{
    // A message refused because the channel is not open leaves no trace in sent.
    if (m_state != rtc::DataChannelState::open) {
        return false;
    }
    sent.push_back(Json::parse(utf8));
    return true;
}

std::vector<std::pair<std::string, Json>> Channel::entries() const
{
    std::vector<std::pair<std::string, Json>> entries;
    for (const Json &message : sent) {
        // Takes the first member of each message, so {"a": 1} becomes the pair "a" and 1. Each
        // message therefore has to be an object with at least one member.
        entries.emplace_back(message.begin().key(), message.begin().value());
    }
    return entries;
}

void Channel::open()
{
    // The state changes before the observer hears of it, so an observer that reads state() inside
    // the event sees the new value.
    m_state = rtc::DataChannelState::open;
    if (m_observer) {
        m_observer->onStateChange(m_state);
    }
}

// Unlike close(), which drops the observer silently, this keeps it and sends it the event.
void Channel::closeFromPeer()
{
    m_state = rtc::DataChannelState::closed;
    if (m_observer) {
        m_observer->onStateChange(m_state);
    }
}

void Channel::receive(const Json &message)
{
    // The channel's state is not looked at, so a message can be delivered before open(). After
    // close() there is no observer left, and the message is dropped.
    if (m_observer) {
        m_observer->onMessage(message.dump(), false);
    }
}

std::shared_ptr<rtc::RtpSender> Connection::addTrack(std::shared_ptr<rtc::VideoTrack> track,
                                                     std::vector<std::string> streamIds)
{
    // A refusal comes before anything is recorded, so added and videoSender stay as they were.
    if (refuseVideo) {
        return nullptr;
    }
    added.push_back({track->id(), std::move(streamIds)});
    videoSender = std::make_shared<Sender>(track->id());
    return videoSender;
}

std::shared_ptr<rtc::RtpSender> Connection::addTrack(std::shared_ptr<rtc::AudioTrack> track,
                                                     std::vector<std::string> streamIds)
{
    if (refuseSound) {
        return nullptr;
    }
    added.push_back({track->id(), std::move(streamIds)});
    soundSender = std::make_shared<Sender>(track->id());
    return soundSender;
}

std::shared_ptr<rtc::DataChannel> Connection::createDataChannel(const std::string &label,
                                                                const rtc::DataChannelInit &)
{
    // Channel::label() is fixed to "stats", so a request for another label is refused rather than
    // given a channel with the wrong name.
    if (refuseChannel || label != "stats") {
        return nullptr;
    }
    channel = std::make_shared<Channel>();
    return channel;
}

QCoro::Task<std::optional<rtc::SessionDescription>> Connection::createOffer()
{
    if (noOffer) {
        co_return std::nullopt;
    }
    co_return rtc::SessionDescription{rtc::SdpType::offer, offerSdp};
}

void Connection::startMedia()
{
    // Takes a snapshot of the keys sent so far, which lets a test check what went out before media
    // began. With "a" and "b" sent, the entry is {"a", "b"}; without a channel it is empty, but
    // still added.
    std::vector<std::string> keys;
    if (channel) {
        for (const auto &[key, value] : channel->entries()) {
            keys.push_back(key);
        }
    }
    mediaStarts.push_back(std::move(keys));
}

QCoro::Task<> Connection::setLocalDescription(rtc::SessionDescription description)
{
    // Thrown inside the coroutine, so the error reaches whoever awaits the task, and local keeps
    // its earlier value.
    if (localRefusal) {
        throw rtc::Error(*localRefusal);
    }
    local = std::move(description);
    co_return;
}

QCoro::Task<> Connection::setRemoteDescription(rtc::SessionDescription description)
{
    remote = std::move(description);
    co_return;
}

QCoro::Task<rtc::StatsReport> Connection::getStats()
{
    ++statsRequests;
    rtc::StatsReport report;
    // The report is taken when the request is made, not when it is answered. With A and B queued
    // and both requests held, the first still gets A and the second B.
    if (!reports.empty()) {
        report = std::move(reports.front());
        reports.pop_front();
    }
    // After close() a request is answered at once, since it would otherwise wait for a release
    // that may never come.
    if (!holdReports || closed) {
        co_return report;
    }
    OneShot<rtc::StatsReport> answered;
    m_held.push_back({answered.trigger(), std::move(report)});
    co_return (co_await answered.wait()).value_or(rtc::StatsReport{});
}

void Connection::releaseReports()
{
    // The list is swapped out before the walk, so a request made while answering lands in the
    // fresh m_held and does not disturb the loop.
    for (Held &held : std::exchange(m_held, {})) {
        held.answer(std::move(held.report));
    }
}

void Connection::close()
{
    // Set first, so that a getStats() from here on is no longer held.
    closed = true;
    if (channel) {
        channel->close();
    }
    for (Held &held : std::exchange(m_held, {})) {
        // Held requests get an empty report, not the one they took from the queue. Each posted
        // task owns its answer and so does not need the connection to be alive when it runs.
        m_main.post([answer = std::move(held.answer)] { answer({}); });
    }
}

void Connection::addIceCandidate(const rtc::IceCandidate &candidate,
                                 std::function<void(std::optional<std::string> error)> done)
{
    // The candidate is recorded even when it is refused. done runs before this returns, with no
    // value meaning success.
    candidates.push_back(candidate);
    done(candidateRefusal);
}

std::unique_ptr<rtc::PeerConnectionFactory>
Stack::factory(std::optional<std::string> preferredVideoCodec, std::shared_ptr<SoundDevice> device)
{
    ++factories;
    preferredCodec = std::move(preferredVideoCodec);
    soundDevice = std::move(device);
    return std::make_unique<Factory>(*this);
}

} // namespace fakeRtc

std::vector<StandInService::Request> StandInService::of(const std::string &command) const
{
    std::vector<Request> found;
    for (const Request &request : requests) {
        if (request.command == command) {
            found.push_back(request);
        }
    }
    return found;
}

QCoro::Task<HttpOutcome<HttpResponse>> StandInService::send(HttpRequest request)
{
    // The command is what follows the last slash: "/v1/join" gives "join". Without a slash, rfind
    // gives npos, adding 1 wraps to 0, and the whole URL is the command.
    const std::string command = request.url.substr(request.url.rfind('/') + 1);
    const Json body = Json::parse(request.body);
    // Recorded before the answer is looked up, so commands without an answer are listed too.
    requests.push_back({command, body, m_clock.continuousNow()});
    const auto answer = answers.find(command);
    if (answer == answers.end()) {
        co_return HttpResponse{500, "{}"};
    }
    co_return answer->second(body);
}

QCoro::Task<HttpOutcome<DownloadResponse>>
StandInService::download(HttpRequest, std::filesystem::path, std::uint64_t)
{
    co_return HttpError{HttpError::Kind::network, "not a download service"};
}

HttpOutcome<HttpResponse> reply(const Json &body)
{
    return HttpResponse{200, body.dump()};
}

HttpOutcome<HttpResponse> networkFailure()
{
    return HttpError{HttpError::Kind::network, "the network is down"};
}

namespace {

// Counts itself in `count` while it exists.
template<class Base>
class Counted final : public Base
{
public:
    // The count is shared, so it stays valid when the counted object outlives the stage that made
    // it.
    explicit Counted(std::shared_ptr<int> count)
        : m_count(std::move(count))
    {
        ++*m_count;
    }

    ~Counted() override { --*m_count; }

private:
    std::shared_ptr<int> m_count;
};

} // namespace

std::unique_ptr<TestPictureStage::Shown> RecordingStage::show(const VirtualDisplay &, ClickLog)
{
    ++shows;
    // standing falls again when the caller destroys the picture, while shows only grows.
    return std::make_unique<Counted<Shown>>(standing);
}

QCoro::Task<> FakeDevice::stop()
{
    ++stops;
    co_return;
}
