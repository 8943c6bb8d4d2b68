#pragma once

#include <memory>
#include <string>

#include <QObject>

// What the operating system tells the program about the machine and the user's session: sleep
// and wake, and the screen being locked and unlocked. Each change is reported once, on the main
// thread. It also hands out the two holds the program takes on the machine's power handling.
class SystemEvents : public QObject
{
    Q_OBJECT

public:
    // Held while the system waits for the program or leaves the lid to it; dropping it lets go.
    class Hold
    {
    public:
        virtual ~Hold() = default;
    };

    using QObject::QObject;

    // Delays the machine's sleep until the hold is dropped (or the system's own limit passes), so
    // that the program can finish what it is doing. Null where nothing can delay sleep.
    virtual std::unique_ptr<Hold> sleepDelay(const std::string &why) = 0;
    // Keeps the system from acting on the lid switch (closing the lid does not suspend) while the
    // hold lasts. Null where nothing can block it.
    virtual std::unique_ptr<Hold> lidSwitchBlock(const std::string &why) = 0;

Q_SIGNALS:
    void willSleep();
    void didWake();
    void screenLocked();
    void screenUnlocked();
};
