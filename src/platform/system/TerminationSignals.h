#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C in a terminal, `kill`, a logout, a service manager's
// stop) into a call on the main thread's event loop, where the program can end as it does when
// the owner quits. The handler only writes the signal's number into a pipe; the call comes from
// the loop. The first signal calls `onSignal`; later ones are logged and change nothing, since
// the ending is under way. One object at a time, made on the main thread.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    // Gives the three signals their default handling back.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void readSignal();

    std::function<void(int)> m_onSignal;
    bool m_called = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
