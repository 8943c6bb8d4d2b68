/*
 * Ties PulseAudio's handle types to the library calls that release them, by way of
 * std::unique_ptr.
 */
#pragma once

// Private to the PulseAudio backend: owners of the client library's handles.

#include <memory>

#include <pulse/pulseaudio.h>

// The function is part of the type, so the pointers store no deleter. Unreferencing an operation
// does not cancel it.
template<auto release>
struct PulseDeleter
{
    template<class T>
    void operator()(T *handle) const
    {
        release(handle);
    }
};

using PulseLoopPtr = std::unique_ptr<pa_threaded_mainloop, PulseDeleter<pa_threaded_mainloop_free>>;
using PulseContextPtr = std::unique_ptr<pa_context, PulseDeleter<pa_context_unref>>;
using PulseStreamPtr = std::unique_ptr<pa_stream, PulseDeleter<pa_stream_unref>>;
using PulseOperationPtr = std::unique_ptr<pa_operation, PulseDeleter<pa_operation_unref>>;
