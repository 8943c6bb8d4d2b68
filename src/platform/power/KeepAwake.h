#pragma once

#include <memory>
#include <string>

// Keeps this computer and its displays from going to sleep while the user's own activity runs.
class KeepAwake
{
public:
    // Held while the computer is kept awake; dropping it lets the computer sleep again.
    class Hold
    {
    public:
        virtual ~Hold() = default;
    };

    virtual ~KeepAwake() = default;

    // Null where nothing can keep the computer awake; the activity runs on regardless.
    virtual std::unique_ptr<Hold> hold(const std::string &reason) = 0;
};
