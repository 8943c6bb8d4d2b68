/*
 * Takes one linking attempt from its QR code to the owner's answer. start() makes the attempt and
 * detaches run(), which opens it, shows the code, waits for the phone and parks what arrived in
 * the pending members; finish() then stores or drops that. m_attempt decides who may write:
 * start() does nothing while it is set, and finish() and cancel() empty it, so a task still
 * suspended finds on resuming that it no longer counts.
 */
#include "LinkingFlow.h"

#include <utility>

#include "LinkService.h"
#include "ModelTexts.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Detached.h"
#include "platform/qr/QrCode.h"

namespace {

constexpr int linkingQrPixelsPerModule = 8;
// The standard's minimum quiet zone, so that any phone's reader finds the code.
constexpr int linkingQrQuietModules = 4;
// Dividing the pixel width by this gives the device pixel ratio: an image 440 pixels wide gets
// ratio 2 and so shows at 220 points.
constexpr double linkingQrShownPoints = 220;

} // namespace

LinkingFlow::LinkingFlow(LinkService &links,
                         LinkedScreens &linked,
                         std::string computerName,
                         Owner owner)
    : m_links(links)
    , m_linked(linked)
    , m_computerName(std::move(computerName))
    , m_owner(std::move(owner))
{}

LinkingFlow::~LinkingFlow() = default;

void LinkingFlow::start()
{
    if (m_attempt) {
        return;
    }
    m_attempt = m_links.attempt(m_computerName);
    m_owner.showStatus(std::string(modeltexts::gettingCode));
    m_owner.showNumber(std::nullopt);
    m_pending.reset();
    m_owner.clearRemoved();
    detach(run(m_attempt), "the linking attempt");
}

QCoro::Task<> LinkingFlow::run(std::shared_ptr<LinkAttempt> attempt)
{
    const std::weak_ptr<char> alive = m_alive;
    // Only the attempt still held writes: a cancelled one, or one replaced by a newer attempt,
    // ends without a trace.
    const auto ours = [&] {
        // The weak pointer is tested first: once the flow is gone, m_attempt must not be read, and
        // the test stops before it.
        return !alive.expired() && m_attempt == attempt;
    };
    const auto failed = [&](const std::exception_ptr &error) {
        if (ours()) {
            m_owner.showCode(std::nullopt);
            m_owner.showStatus(m_owner.words(error));
            // Comes last, since ours() is false from here on and start() may open a new attempt.
            m_attempt.reset();
        }
    };
    try {
        co_await attempt->open();
    } catch (...) {
        failed(std::current_exception());
        co_return;
    }
    if (!ours()) {
        co_return;
    }
    m_owner.showCode(qr(attempt->link()));
    m_owner.showStatus(std::string(modeltexts::scanThis));
    std::optional<MacLinker::Received> received;
    try {
        received = co_await attempt->wait();
    } catch (...) {
        failed(std::current_exception());
        co_return;
    }
    if (!ours()) {
        co_return;
    }
    m_owner.showCode(std::nullopt);
    // m_attempt stays set after this, so start() does nothing until finish() or cancel() has ended
    // the attempt.
    m_pending = std::move(received->screens);
    m_pendingChannel = std::move(received->channel);
    m_pendingNames = std::move(received->names);
    m_owner.showNumber(std::move(received->checkNumber));
    m_owner.showStatus(std::string(modeltexts::phoneShowsNumber));
}

void LinkingFlow::finish(bool matches)
{
    if (matches && m_pending) {
        const bool stored = m_linked.replace(*m_pending, m_pendingChannel, m_pendingNames);
        m_owner.showStatus(std::string(stored ? modeltexts::linkedText : modeltexts::couldNotSave));
    } else {
        m_owner.showStatus(std::string(modeltexts::numbersDiffer));
    }
    m_pending.reset();
    m_pendingChannel.reset();
    m_owner.showNumber(std::nullopt);
    // Emptied before cancel() is called, so a task that resumes because of it fails ours() and
    // writes no error over the status just shown.
    if (const std::shared_ptr<LinkAttempt> answered = std::exchange(m_attempt, nullptr)) {
        answered->cancel(); // an attempt answered before its hand-over stops polling
    }
    m_owner.storeChanged();
}

void LinkingFlow::cancel()
{
    if (const std::shared_ptr<LinkAttempt> cancelled = std::exchange(m_attempt, nullptr)) {
        cancelled->cancel();
    }
    m_owner.showCode(std::nullopt);
    m_owner.showNumber(std::nullopt);
    m_pending.reset();
    m_owner.showStatus({});
}

void LinkingFlow::unlink()
{
    m_linked.removeAll();
    m_owner.storeChanged();
    m_owner.showStatus({});
}

std::optional<QImage> LinkingFlow::qr(const std::string &text)
{
    std::optional<QImage> image = qr::encode(text, linkingQrPixelsPerModule, linkingQrQuietModules);
    if (image) {
        image->setDevicePixelRatio(image->width() / linkingQrShownPoints);
    }
    return image;
}
