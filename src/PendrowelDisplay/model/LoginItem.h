#pragma once

// Whether the program opens when the owner logs in. A failed change is not reported: the status,
// read again, tells what took.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};
