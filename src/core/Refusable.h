#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "LogText.h"

// Why an operation of the system was refused: one line for the log. The reason is made one line
// and bounded here (oneLine), as it often carries the system's own words.
class Refusal
{
public:
    explicit Refusal(std::string_view reason)
        : m_reason(oneLine(reason))
    {}

    const std::string &reason() const { return m_reason; }

private:
    std::string m_reason;
};

// What platform code returns for an operation that can be refused: the value, or the refusal.
// Reading the one that is not there throws std::bad_variant_access (or std::bad_optional_access).
template<class T = void>
class [[nodiscard]] Refusable
{
public:
    template<class U = T>

    requires std::constructible_from<T, U &&> &&(!std::same_as<std::remove_cvref_t<U>, Refusal>)&&(
        !std::same_as<std::remove_cvref_t<U>, Refusable>)Refusable(U &&value)
        : m_result(std::in_place_index<0>, std::forward<U>(value))
    {}

    Refusable(Refusal refusal)
        : m_result(std::in_place_index<1>, std::move(refusal))
    {}

    explicit operator bool() const { return m_result.index() == 0; }

    T &operator*() & { return std::get<0>(m_result); }

    const T &operator*() const & { return std::get<0>(m_result); }

    T &&operator*() && { return std::get<0>(std::move(m_result)); }

    T *operator->() { return &std::get<0>(m_result); }

    const T *operator->() const { return &std::get<0>(m_result); }

    const std::string &reason() const { return std::get<1>(m_result).reason(); }

private:
    std::variant<T, Refusal> m_result;
};

// Done, or refused.
template<>
class [[nodiscard]] Refusable<void>
{
public:
    Refusable() = default; // done

    Refusable(Refusal refusal)
        : m_refusal(std::move(refusal))
    {}

    explicit operator bool() const { return !m_refusal; }

    const std::string &reason() const { return m_refusal.value().reason(); }

private:
    std::optional<Refusal> m_refusal;
};
