#pragma once

#include <atomic>
#include <memory>

// How many of a producer's pictures consumers are still working on, counted through the claims
// they hold (PixelBuffer::claim). A release makes the descriptor readable, so that a producer
// waiting in poll() for other descriptors wakes as soon as a consumer can take a picture again.
// Claims may be taken and released on any thread; each keeps the count alive while it lasts.
class PictureClaims : public std::enable_shared_from_this<PictureClaims>
{
public:
    PictureClaims();
    ~PictureClaims();

    PictureClaims(const PictureClaims &) = delete;
    PictureClaims &operator=(const PictureClaims &) = delete;

    // A claim that lasts as long as the returned token.
    std::shared_ptr<const void> claim();

    int claimed() const { return m_claimed.load(); }

    // Readable after a release until cleared; -1 when the system had no descriptor to spare
    // (a waiting producer then notices releases when its wait ends by itself).
    int descriptor() const { return m_descriptor; }

    void clearReleases();

private:
    void release();

    std::atomic<int> m_claimed{0};
    int m_descriptor;
};
