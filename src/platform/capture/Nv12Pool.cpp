/*
 * Lends out NV12 buffers and takes them back through the deleter of the pointer it returns. The
 * counts and the idle list sit in a shared block under one mutex, and the deleter holds that block
 * weakly, so a late return finds either the block or nothing. Idle and lent buffers together stay
 * within the capacity.
 */
#include "Nv12Pool.h"

Nv12Pool::Nv12Pool(int capacity)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->capacity = capacity;
}

std::shared_ptr<Nv12Buffer> Nv12Pool::acquire(int width, int height)
{
    std::unique_ptr<Nv12Buffer> buffer;
    {
        std::lock_guard lock(m_shared->mutex);
        if (width != m_shared->width || height != m_shared->height) {
            m_shared->idle.clear();
            m_shared->width = width;
            m_shared->height = height;
        }
        if (!m_shared->idle.empty()) {
            buffer = std::move(m_shared->idle.back());
            m_shared->idle.pop_back();
        } else if (m_shared->out >= m_shared->capacity) {
            return nullptr;
        }
        ++m_shared->out;
    }
    // Allocated outside the lock; the place was counted before, so other threads can't exceed the
    // capacity meanwhile.
    if (!buffer) {
        try {
            buffer = std::make_unique<Nv12Buffer>(width, height);
        } catch (...) {
            std::lock_guard lock(m_shared->mutex);
            --m_shared->out;
            throw;
        }
    }
    return std::shared_ptr<Nv12Buffer>(buffer.release(),
                                       [weak = std::weak_ptr<Shared>(m_shared)](Nv12Buffer *back) {
                                           if (const auto shared = weak.lock()) {
                                               shared->giveBack(back);
                                           } else {
                                               delete back;
                                           }
                                       });
}

void Nv12Pool::Shared::giveBack(Nv12Buffer *buffer)
{
    // Declared before the lock, so a buffer of an old size is freed after the mutex is released.
    std::unique_ptr<Nv12Buffer> owned(buffer);
    std::lock_guard lock(mutex);
    --out;
    if (owned->width() == width && owned->height() == height) {
        idle.push_back(std::move(owned));
    }
}
