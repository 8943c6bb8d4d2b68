#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "Log.h"

namespace detail {

template<class T>
QCoro::Task<> runDetached(QCoro::Task<T> task, std::string what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcCore, "%s failed: %s", what.c_str(), error.what());
    } catch (...) {
        qCWarning(lcCore, "%s failed", what.c_str());
    }
}

} // namespace detail

// Lets a task run on without an owner. A failure that escapes it is logged under `what`
// instead of vanishing with the task.
template<class T>
void detach(QCoro::Task<T> task, std::string what)
{
    detail::runDetached(std::move(task), std::move(what));
}
