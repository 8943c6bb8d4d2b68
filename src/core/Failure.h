#pragma once

#include <exception>
#include <string>

// A failure that carries the sentence shown to the owner. Subsystems derive their own
// `Failure` types from it so that one handler can show any of them as it stands.
class Failure : public std::exception
{
public:
    explicit Failure(std::string description)
        : m_description(std::move(description))
    {}

    const std::string &description() const noexcept { return m_description; }

    const char *what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_description;
};
