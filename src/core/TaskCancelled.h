#pragma once

#include <exception>

// What a wait throws when the task that awaits it was cancelled through its CancelToken.
class TaskCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "the task was cancelled"; }
};
