/*
 * Runs the sending side of a call on the Qt event loop. The constructor sets up the connection,
 * both tracks and the data channel; offer() then stores the finished local description, post()
 * sends that text, and answer() fetches the reply and applies it, so the three work only in this
 * order. Each observer callback first appends to a public vector and then calls changed(), which
 * lets a waiting spinUntil test its condition again. The vectors and m_wake have no lock, so the
 * callbacks must arrive on the thread that runs the loop.
 */
#include "RtcSender.h"

#include <stdexcept>

#include <QEventLoop>
#include <QTimer>

#include "TestPicture.h"
#include "core/Json.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "platform/http/HttpTransport.h"

using namespace rtc;

namespace {

// A transport failure and a status other than 200 both end in an exception naming the command. A
// 200 reply whose body does not parse becomes an empty object instead, so the caller sees a
// missing field.
Json callService(ReceiverHarness &harness, const std::string &command, const Json &body)
{
    HttpRequest request{.method = HttpRequest::Method::post,
                        .url = harness.origin() + "/api/spike/" + command,
                        .headers = {{"content-type", "application/json"}},
                        .body = writeCompact(body)};
    const auto outcome = runTask(harness.transport().send(std::move(request)));
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response || response->status != 200) {
        throw std::runtime_error("the service refused " + command);
    }
    return parseJson(response->body).value_or(Json::object());
}

} // namespace

IceServer turnIceServer()
{
    const Json turn = ReceiverHarness::turnServer();
    return {turn["urls"].get<std::vector<std::string>>(),
            turn["username"].get<std::string>(),
            turn["credential"].get<std::string>()};
}

RtcSender::RtcSender(ReceiverHarness &harness, Options options)
    : m_harness(harness)
    , m_factory(PeerConnectionFactory::create(
          {.preferredVideoCodec = options.videoCodec, .audioDevice = options.audioDevice}))
    , m_width(options.width)
    , m_height(options.height)
    , m_startMedia(options.startMedia)
    , m_alterAnswer(std::move(options.alterAnswer))
{
    // Started first, so that frame times and sinceStart() share one zero point at construction.
    m_started.start();
    // Replaces any list the caller put in the options; loopback is the only extra address used.
    options.configuration.extraLocalAddresses = {"127.0.0.1"};
    m_connection = m_factory->createPeerConnection(options.configuration, this);
    if (!m_connection) {
        throw std::runtime_error("no connection");
    }
    m_videoSource = m_factory->createVideoSource();
    m_videoSource->adaptOutputFormat(m_width, m_height, 30);
    m_videoSender =
        m_connection->addTrack(m_factory->createVideoTrack(m_videoSource, "screen"), {"tolvo"});
    m_audioSender =
        m_connection->addTrack(m_factory->createAudioTrack(m_factory->createAudioSource(), "sound"),
                               {"sound"});
    if (!m_videoSender || !m_audioSender) {
        throw std::runtime_error("a track was refused");
    }
    m_channel = m_connection->createDataChannel("stats", {});
    m_channel->setObserver(this);
}

RtcSender::~RtcSender()
{
    // The timer's callback uses the video source and this object, so it stops before the
    // connection goes. After an earlier close() both calls simply run a second time.
    m_frames.stop();
    m_connection->close();
}

void RtcSender::startPicture(int framesPerSecond, Picture kind)
{
    // A handful of pictures in turn: enough for noise to change every frame.
    std::vector<std::shared_ptr<const PixelBuffer>> pictures;
    // Noise gets eight pictures with seeds 1 to 8, and the ninth frame shows seed 1 again.
    // minstd_rand turns a seed of 0 into 1, so counting from 0 would make the first two pictures
    // alike.
    for (unsigned i = 0; i < (kind == Picture::noise ? 8u : 1u); ++i) {
        pictures.push_back(std::make_shared<TestPicture>(
            kind == Picture::noise ? TestPicture::noise(m_width, m_height, i + 1)
                                   : TestPicture::solid(m_width, m_height, 100)));
    }
    QObject::connect(
        &m_frames,
        &QTimer::timeout,
        [this, pictures, next = std::size_t(0)]() mutable {
            m_videoSource->onFrame({pictures[next++ % pictures.size()], m_started.nsecsElapsed()});
        });
    m_frames.setTimerType(Qt::PreciseTimer);
    // The division is in whole milliseconds: 30 frames per second gives an interval of 33 ms. The
    // rate must be above zero, and from 1001 up the interval becomes 0.
    m_frames.start(1000 / framesPerSecond);
}

void RtcSender::offer()
{
    const std::optional<SessionDescription> offer = runTask(m_connection->createOffer());
    if (!offer) {
        throw std::runtime_error("no offer");
    }
    runTask(m_connection->setLocalDescription(*offer));
    // The text is read back only after gathering, so that it carries the candidates found and not
    // just what createOffer returned. The list starts empty, hence the test before back(). A
    // time-out is not an error here: the description is then taken as it stands.
    spinUntil([this] {
        return !gatheringStates.empty() && gatheringStates.back() == IceGatheringState::complete;
    });
    m_offer = m_connection->localDescription()->sdp;
}

void RtcSender::post(const std::string &room)
{
    callService(m_harness, "offer", {{"room", room}, {"sdp", m_offer}});
}

void RtcSender::answer(const std::string &room)
{
    // The service is polled once with no retry, so the receiver has to have answered before the
    // call.
    m_harness.waitForReceiver("r.answered");
    const Json reply = callService(m_harness, "answer-poll", {{"room", room}});
    const auto answer = readField<std::string>(reply, "answer").value;
    if (!answer) {
        throw std::runtime_error("no answer: " + writeCompact(reply));
    }
    runTask(m_connection->setRemoteDescription(
        {SdpType::answer, m_alterAnswer ? m_alterAnswer(*answer) : *answer}));
    if (m_startMedia) {
        m_connection->startMedia();
    }
}

void RtcSender::connect(const std::string &room)
{
    offer();
    post(room);
    answer(room);
}

std::chrono::milliseconds RtcSender::sinceStart() const
{
    return std::chrono::milliseconds(m_started.elapsed());
}

// Returns at once when the condition already holds, since the event may have come before the wait.
// Afterwards the condition is tested only on events that pass through changed(), so one that
// depends on anything else is noticed at the next event or at the time-out. The last done()
// decides the result, even after a time-out. m_wake has room for one waiter, so `done` must not
// call spinUntil itself.
bool RtcSender::spinUntil(const std::function<bool()> &done,
                          std::chrono::milliseconds safetyTimeout)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
    safety.start(safetyTimeout);
    m_wake = [&] {
        if (done()) {
            loop.quit();
        }
    };
    loop.exec();
    // The callback refers to the local loop and to `done`, so it must not outlive this call.
    m_wake = nullptr;
    return done();
}

bool RtcSender::sawState(IceConnectionState state) const
{
    return std::ranges::find(states, state) != states.end();
}

bool RtcSender::channelOpen() const
{
    return m_channel->state() == DataChannelState::open;
}

void RtcSender::close()
{
    m_frames.stop();
    m_connection->close();
    // Set after the connection has closed, so events delivered during the closing itself are not
    // counted as late.
    m_closed = true;
}

// Callbacks store their event before calling this, and the late count is raised before the
// wake-up, so a waiting condition sees both up to date.
void RtcSender::changed()
{
    if (m_closed) {
        ++eventsAfterClose;
    }
    if (m_wake) {
        m_wake();
    }
}

void RtcSender::onIceConnectionChange(IceConnectionState state)
{
    states.push_back(state);
    changed();
}

void RtcSender::onIceGatheringChange(IceGatheringState state)
{
    gatheringStates.push_back(state);
    changed();
}

void RtcSender::onIceCandidate(const IceCandidate &candidate)
{
    candidates.push_back(candidate);
    changed();
}

void RtcSender::onStateChange(DataChannelState state)
{
    channelStates.push_back(state);
    changed();
}

void RtcSender::onMessage(std::string_view data, bool binary)
{
    // Copied into a string of its own, because the view need not stay valid after the callback.
    messages.emplace_back(std::string(data), binary);
    changed();
}
