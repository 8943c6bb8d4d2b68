/*
 * Carries termination signals from an asynchronous handler to the main event loop through a
 * non-blocking pipe. The handler writes the signal's number as one byte, the socket notifier wakes
 * the loop, and readSignal drains the pipe and calls the callback for the first byte only. The
 * pipe is global, so it also marks whether an object exists.
 */
#include "TerminationSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include "SystemLog.h"

namespace {

constexpr std::array handledSignals{SIGINT, SIGTERM, SIGHUP};

// The pipe the handler writes into: [0] read on the main thread, [1] written in the handler. A
// handler has nothing but globals to reach.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    // The write may change errno under the code that was interrupted, so it is put back
    // afterwards.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal to act on: this one may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signal)> handler)
    : m_onSignal(std::move(handler))
{
    if (signalPipe[0] != -1) {
        throw std::logic_error("the termination signals are handled already");
    }
    // Non-blocking at both ends: a full pipe can't stall the handler, and an empty one ends
    // readSignal's loop.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for the termination signals");
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    // Default handling returns before the pipe closes, so that no handler writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : handledSignals) {
        ::sigaction(number, &action, nullptr);
    }
    m_notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (m_called) {
            qCInfo(lcSystem, "signal %d while the program ends: already ending", int(byte));
            continue;
        }
        // Set before the call, so a signal read while the callback runs is only logged.
        m_called = true;
        qCInfo(lcSystem, "signal %d: the program ends", int(byte));
        m_onSignal(byte);
    }
}
