#pragma once

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

namespace detail {

template<class Owner>
std::shared_ptr<Owner> lockGuard(const std::weak_ptr<Owner> &owner)
{
    return owner.lock();
}

template<class Owner>
Owner *lockGuard(const QPointer<Owner> &owner)
{
    return owner.data();
}

} // namespace detail

// Hands work from any thread to the main thread, for work that holds nothing but what it owns.
template<class Fn>
void postToMain(Fn fn)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

// Hands work from any thread to the main thread. The owner is held weakly: when it is gone by
// the time the main thread gets there, the work is dropped. A QPointer guard must point to a
// main-thread object and be made where that object cannot die meanwhile; a weak_ptr guard works
// from anywhere.
template<class Guard, class Fn>
void postToMain(Guard owner, Fn fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        return; // shutting down: nobody is left to receive it
    }
    QMetaObject::invokeMethod(
        app,
        [owner = std::move(owner), fn = std::move(fn)]() mutable {
            if (auto strong = detail::lockGuard(owner)) {
                fn(*strong);
            }
        },
        Qt::QueuedConnection);
}
