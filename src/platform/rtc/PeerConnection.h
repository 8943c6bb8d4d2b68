#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/rtc/DataChannel.h"
#include "platform/rtc/MediaTracks.h"
#include "platform/rtc/Rtc.h"
#include "platform/rtc/StatsReport.h"

namespace rtc {

class PeerConnectionObserver
{
public:
    virtual ~PeerConnectionObserver() = default;

    virtual void onIceConnectionChange(IceConnectionState state) = 0;
    virtual void onIceGatheringChange(IceGatheringState state) = 0;
    virtual void onIceCandidate(const IceCandidate &candidate) = 0;
};

// One connection to one peer, made by this side's offer; main thread only. A vanished peer turns
// the state to disconnected within seconds, and a peer whose certificate does not match the
// fingerprint in its description turns it to failed.
class PeerConnection
{
public:
    virtual ~PeerConnection() = default;

    // Null when refused. The first track added is the first media section of the offer.
    virtual std::shared_ptr<RtpSender> addTrack(std::shared_ptr<VideoTrack> track,
                                                std::vector<std::string> streamIds) = 0;
    virtual std::shared_ptr<RtpSender> addTrack(std::shared_ptr<AudioTrack> track,
                                                std::vector<std::string> streamIds) = 0;
    // Null when refused. Made before the offer, so the offer carries it.
    virtual std::shared_ptr<DataChannel> createDataChannel(const std::string &label,
                                                           const DataChannelInit &init) = 0;

    // All throw Error on failure. An offer may also come back as none, with no error.
    virtual QCoro::Task<std::optional<SessionDescription>> createOffer() = 0;
    virtual QCoro::Task<> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<> setRemoteDescription(SessionDescription description) = 0;

    // With the candidates gathered so far, and the tracks named as they were added.
    virtual std::optional<SessionDescription> localDescription() const = 0;

    // A report in the W3C names; empty once the connection is closed.
    virtual QCoro::Task<StatsReport> getStats() = 0;

    // `done` runs on the main thread with an error text when the candidate was refused.
    virtual void addIceCandidate(const IceCandidate &candidate,
                                 std::function<void(std::optional<std::string> error)> done) = 0;

    // Media may leave from now on. Until then, and until the peer proved to hold the certificate
    // its description announced, no frame reaches an encoder and the sound device does not record.
    virtual void startMedia() = 0;

    // Stops everything; no event follows. Safe to call more than once. Operations still awaited
    // end afterwards, from the event loop, never inside this call: a statistics request with an
    // empty report, the others with an Error.
    virtual void close() = 0;
};

} // namespace rtc
