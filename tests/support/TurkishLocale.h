#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

// While it lives, the character type of the C library is that of a single-byte Turkish locale:
// 'I' lowers to the dotless i (0xFD), 'i' uppers to the dotted I (0xDD), and the bytes from 0xC0
// on are letters with cases. Qt takes the environment's locale at start-up, so the program can
// run under one. The locale comes from the system or, when the tests made it, from the folder
// that PENDROWEL_TEST_LOCALES names; without either, active() is false.
class TurkishLocale
{
public:
    static constexpr const char *name = "tr_TR.ISO-8859-9";

    TurkishLocale()
        : m_before(std::setlocale(LC_CTYPE, nullptr))
    {
        if (std::setlocale(LC_CTYPE, name) != nullptr) {
            m_active = true;
            return;
        }
        const char *made = std::getenv("PENDROWEL_TEST_LOCALES");
        if (made == nullptr) {
            return;
        }
        // The C library reads LOCPATH at each change of locale.
        const char *path = std::getenv("LOCPATH");
        const std::optional<std::string> pathBefore =
            path ? std::optional<std::string>(path) : std::nullopt;
        ::setenv("LOCPATH", made, 1);
        m_active = std::setlocale(LC_CTYPE, name) != nullptr;
        if (pathBefore) {
            ::setenv("LOCPATH", pathBefore->c_str(), 1);
        } else {
            ::unsetenv("LOCPATH");
        }
    }

    ~TurkishLocale() { std::setlocale(LC_CTYPE, m_before.c_str()); }

    TurkishLocale(const TurkishLocale &) = delete;
    TurkishLocale &operator=(const TurkishLocale &) = delete;

    bool active() const { return m_active; }

private:
    std::string m_before;
    bool m_active = false;
};
