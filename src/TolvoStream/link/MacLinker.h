#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "TolvoKit/MacLink.h"
#include "TolvoKit/MacLinkChannel.h"
#include "core/Clock.h"
#include "core/Failure.h"
#include "core/Scheduler.h"

class HttpTransport;

// The Mac's side of linking with the phone app, and its client of the note channel afterwards.
// One instance is one linking attempt with its own one-time key and link id: open() announces the
// id, link() is the text the owner scans with the phone, and wait() polls the service until the
// phone has left its sealed hand-over there. Main thread only. The instance may be dropped at any
// time: a wait() still running then ends as cancelled.
class MacLinker
{
public:
    // What the link calls need. `origin` is the service origin the calls go to
    // ("https://host[:port]"); the link text carries its host only. The services must outlive
    // every call.
    struct Platform
    {
        HttpTransport &http;
        Scheduler &scheduler;
        const Clock &clock;
        std::string origin;
    };

    // What a hand-over yields, copied from the opened hand-over.
    struct Received
    {
        MacLink::Secrets screens;
        std::string checkNumber;
        Bytes channel;
        MacLink::Names names;

        bool operator==(const Received &) const = default;
    };

    // A failed attempt or service call, with the sentence shown as the link status.
    class Failure : public ::Failure
    {
    public:
        using ::Failure::Failure;
    };

    // A request that got no answer at all (no network, a time-out, refused TLS), in the
    // transport's own words.
    class TransportFailure : public Failure
    {
    public:
        using Failure::Failure;
    };

    struct Status
    {
        bool removed = false; // the phone has removed this Mac
    };

    struct HeardNames
    {
        MacLink::Names names;
        std::optional<std::vector<std::string>> screens; // the phone's paired screens, if given
    };

    static constexpr std::chrono::seconds linkCallTimeout{20};
    static constexpr std::chrono::seconds noteCallTimeout{10};
    static constexpr std::chrono::seconds pollInterval{2};
    static constexpr int maxPolls = 280;
    static constexpr int failuresPassedOver = 3; // failed polls in a row that do not end wait()
    static constexpr double noteMaxAgeSeconds = 90;
    static constexpr double namesMaxAgeSeconds = 31 * 24 * 3600;

    // `macName` is the computer's name for the link text; none leaves it out.
    MacLinker(Platform platform, std::optional<std::string> macName);
    ~MacLinker();

    MacLinker(const MacLinker &) = delete;
    MacLinker &operator=(const MacLinker &) = delete;

    const std::string &id() const;
    std::string link() const;

    // Announces the link id. Throws Failure with the service's message or "the server answered …",
    // and TransportFailure with the transport's own description of a failed request.
    QCoro::Task<> open();
    // Polls until the phone's hand-over arrives and opens it. Up to three failed polls in a row
    // are passed over; the fourth throws its Failure. Throws Failure with the texts of LinkTexts.h
    // for a cancelled attempt, an expired code and a hand-over that does not open.
    QCoro::Task<Received> wait();
    // Takes effect before the next poll; neither a request nor a wait is cut short.
    void cancel();

    // The note calls never throw: a failure is no answer, or for say() nothing.
    static QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Platform platform,
                                                                   Bytes channel);
    static QCoro::Task<std::optional<HeardNames>> hearNames(Platform platform, Bytes channel);
    static QCoro::Task<> say(Platform platform, std::string kind, Bytes channel);
    static QCoro::Task<std::optional<Status>> status(Platform platform, Bytes channel);

private:
    struct Attempt;

    std::shared_ptr<Attempt> m_attempt; // shared with the calls in flight, which may outlive us
};
