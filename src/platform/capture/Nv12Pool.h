#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Nv12Buffer.h"

// At most `capacity` NV12 pictures of one size. A picture handed out comes back to the pool when
// its last reference goes, on whatever thread that happens, and may outlive the pool.
class Nv12Pool
{
public:
    explicit Nv12Pool(int capacity);

    Nv12Pool(const Nv12Pool &) = delete;
    Nv12Pool &operator=(const Nv12Pool &) = delete;

    // Null when every picture is out. Asking for another size lets the idle pictures of the old
    // size go, and those still out are freed when they come back.
    std::shared_ptr<Nv12Buffer> acquire(int width, int height);

private:
    struct Shared
    {
        std::mutex mutex;
        int capacity = 0;
        int width = 0;
        int height = 0;
        int out = 0;
        std::vector<std::unique_ptr<Nv12Buffer>> idle;

        void giveBack(Nv12Buffer *buffer);
    };

    std::shared_ptr<Shared> m_shared;
};
