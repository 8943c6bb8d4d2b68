#pragma once

#include <functional>
#include <string>

// The system's push notifications as the phone's engine needs them: the token that addresses this
// device, which the system may hand out again or change at any time. Its backend is the app's.
class PushTokenSource
{
public:
    using Delivery = std::function<void(std::string token)>;

    virtual ~PushTokenSource() = default;

    // From now on, calls `deliver` on the main thread with every token the system hands out.
    virtual void onToken(Delivery deliver) = 0;
};
