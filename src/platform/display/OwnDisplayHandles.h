#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DisplayServer.h"

// The handle of a virtual display and the collector of a display configuration, alike for every
// window system. Both hold the backend's registry of our displays weakly: a handle may outlive
// the backend, and then does nothing. The registry answers
//     const VirtualDisplayDescriptor *descriptor(DisplayId) const  (ours only)
//     bool resize(DisplayId, PixelSize)
//     void remove(DisplayId)
//     settings().pointScale  (a PointScale)

// A change a display configuration asks of one of our displays.
struct LayoutChange
{
    DisplayId display = 0;
    // Its new top-left corner in global points; empty: out of any mirror set.
    std::optional<PointF> origin{};
};

// Releasing the handle removes the display, unless the backend went first.
template<class Registry>
class OwnVirtualDisplay final : public VirtualDisplayHandle
{
public:
    OwnVirtualDisplay(std::weak_ptr<Registry> registry, DisplayId id)
        : m_registry(std::move(registry))
        , m_id(id)
    {}

    ~OwnVirtualDisplay() override
    {
        if (const auto registry = m_registry.lock()) {
            registry->remove(m_id);
        }
    }

    OwnVirtualDisplay(const OwnVirtualDisplay &) = delete;
    OwnVirtualDisplay &operator=(const OwnVirtualDisplay &) = delete;

    DisplayId id() const override { return m_id; }

    bool apply(const DisplayMode &mode) override
    {
        const auto registry = m_registry.lock();
        const VirtualDisplayDescriptor *descriptor =
            registry ? registry->descriptor(m_id) : nullptr;
        if (!descriptor || !descriptor->allows(mode)) {
            return false;
        }
        const PointScale &scale = registry->settings().pointScale;
        return registry->resize(m_id, scale.toPixels(mode.pointsWide, mode.pointsHigh));
    }

private:
    std::weak_ptr<Registry> m_registry;
    DisplayId m_id;
};

// Collects the changes and hands them to `commit` in one go at completion; only our displays
// can be changed.
template<class Registry>
class CollectedConfiguration final : public DisplayConfiguration
{
public:
    using Commit = bool (*)(Registry &registry, const std::vector<LayoutChange> &changes);

    CollectedConfiguration(std::weak_ptr<Registry> registry, Commit commit)
        : m_registry(std::move(registry))
        , m_commit(commit)
    {}

    bool mirrorNone(DisplayId display) override { return add({display, std::nullopt}); }

    bool setOrigin(DisplayId display, std::int32_t x, std::int32_t y) override
    {
        return add({display, PointF{double(x), double(y)}});
    }

    bool completeForSession() override
    {
        const auto registry = m_registry.lock();
        const bool open = !m_finished;
        m_finished = true;
        return registry && open && m_commit(*registry, m_changes);
    }

    void cancel() override
    {
        m_changes.clear();
        m_finished = true;
    }

private:
    bool add(LayoutChange change)
    {
        const auto registry = m_registry.lock();
        if (m_finished || !registry || !registry->descriptor(change.display)) {
            return false;
        }
        m_changes.push_back(change);
        return true;
    }

    std::weak_ptr<Registry> m_registry;
    Commit m_commit;
    std::vector<LayoutChange> m_changes;
    bool m_finished = false;
};
