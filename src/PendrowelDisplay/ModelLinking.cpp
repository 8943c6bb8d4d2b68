// Linking with the phone: the attempt's life, the QR code, storing what arrived, forgetting it.
#include <utility>

#include "Model.h"
#include "ModelTexts.h"
#include "core/Detached.h"
#include "platform/qr/QrCode.h"

namespace {

constexpr int qrPixelsPerModule = 8;
// The standard's minimum quiet zone, so that any phone's reader finds the code.
constexpr int qrQuietModules = 4;
// A double, so that the division in qr keeps its fraction: 264 / 220 gives 1.2, where whole
// numbers would give 1.
constexpr double qrShownPoints = 220;

} // namespace

// Does nothing while an attempt is held, so a second request keeps the code already shown.
// Finishing, cancelling or a failure frees the place for a new attempt.
void Model::startLinking()
{
    if (linker) {
        return;
    }
    linker = m_services.links.attempt(m_services.computerName);
    setLinkStatus(std::string(modeltexts::gettingCode));
    setLinkNumber(std::nullopt);
    pending.reset();
    setRemoved(false);
    // The coroutine runs at once up to its first suspension, so linker must already hold the
    // attempt for ours() to recognise it.
    detach(runLinking(linker), "the linking attempt");
}

// Takes the pointer by value, so that the coroutine keeps the attempt alive after linker has let
// go of it.
QCoro::Task<> Model::runLinking(std::shared_ptr<LinkAttempt> attempt)
{
    const QPointer<Model> self(this);
    // Only the attempt still held writes: a cancelled one, or one replaced by a newer attempt,
    // ends without a trace.
    const auto ours = [&] {
        return self && linker == attempt;
    };
    const auto failed = [&](const std::exception_ptr &error) {
        if (ours()) {
            setLinkCode(std::nullopt);
            setLinkStatus(words(error));
            linker.reset();
        }
    };
    try {
        co_await attempt->open();
    } catch (...) {
        failed(std::current_exception());
        co_return;
    }
    // The owner may have cancelled, or the model may be gone, since the suspension, so no member
    // is touched before this check.
    if (!ours()) {
        co_return;
    }
    setLinkCode(qr(attempt->link()));
    setLinkStatus(std::string(modeltexts::scanThis));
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
    setLinkCode(std::nullopt);
    // Held in memory until finishLinking hears whether the numbers match. linker stays set
    // meanwhile, so startLinking cannot throw this away.
    pending = std::move(received->screens);
    pendingChannel = std::move(received->channel);
    pendingNames = std::move(received->names);
    setLinkNumber(std::move(received->checkNumber));
    setLinkStatus(std::string(modeltexts::phoneShowsNumber));
}

void Model::finishLinking(bool matches)
{
    if (matches && pending) {
        const bool stored = linked.replace(*pending, pendingChannel, pendingNames);
        setLinkStatus(std::string(stored ? modeltexts::linkedText : modeltexts::couldNotSave));
    } else {
        setLinkStatus(std::string(modeltexts::numbersDiffer));
    }
    // Read back from the store rather than from what arrived, so that a failed save still shows
    // the count really held.
    setLinkedCount(static_cast<int>(linked.ids().size()));
    pending.reset();
    pendingChannel.reset();
    setLinkNumber(std::nullopt);
    // linker is emptied before cancel(), so that a coroutine woken by it finds ours() false and
    // cannot overwrite the status.
    if (const std::shared_ptr<LinkAttempt> answered = std::exchange(linker, nullptr)) {
        answered->cancel(); // an attempt answered before its hand-over stops polling
    }
    setCanHear(linked.channel().has_value());
}

void Model::cancelLinking()
{
    if (const std::shared_ptr<LinkAttempt> cancelled = std::exchange(linker, nullptr)) {
        cancelled->cancel();
    }
    setLinkCode(std::nullopt);
    setLinkNumber(std::nullopt);
    pending.reset();
    setLinkStatus({});
}

void Model::unlink()
{
    linked.removeAll();
    setLinkedCount(0);
    setLinkStatus({});
    setCanHear(false);
    standby.reset();
}

std::optional<QImage> Model::qr(const std::string &text)
{
    std::optional<QImage> image = qr::encode(text, qrPixelsPerModule, qrQuietModules);
    if (image) {
        // An image 352 pixels wide gets the ratio 1.6 and one of 264 pixels 1.2, so both show 220
        // points wide.
        image->setDevicePixelRatio(image->width() / qrShownPoints);
    }
    return image;
}
