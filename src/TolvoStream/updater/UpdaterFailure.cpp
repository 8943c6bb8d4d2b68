/*
 * Gives each reason for a failed look-up or install two texts: a sentence for the owner and a
 * short name for the log. The constructor hands the sentence to the base class and keeps only the
 * case, so the host survives nowhere but inside the text.
 */
#include "UpdaterFailure.h"

#include "core/Placeholders.h"

namespace Updater {

Failure::Failure(Case which, std::string_view host)
    : ::Failure(words(which, host))
    , m_case(which)
{}

std::string words(Failure::Case which, std::string_view host)
{
    // Without a default label, a compiler that warns about unhandled enum values can point at a
    // case added without a sentence. The return after the switch is reached only by a value
    // outside the enum.
    switch (which) {
    case Failure::noRelease:
        return fillIn("Could not reach {host} to look for an update.", {{"host", host}});
    case Failure::download:
        return "The update could not be downloaded. Try again in a moment.";
    case Failure::damaged:
        return "The download was incomplete, so nothing was changed. Try again.";
    case Failure::notOurs:
        return "The download did not pass the check of who made it, so nothing was changed.";
    case Failure::notNewer:
        return "The download was not newer than this version, so nothing was changed.";
    case Failure::cannotReplace:
        return fillIn(
            "This copy of the app cannot be replaced where it is. Download the new version "
            "from {host}/mac.",
            {{"host", host}});
    case Failure::unpack:
        return "The download could not be opened, so nothing was changed.";
    }
    return {};
}

const char *caseName(Failure::Case which)
{
    switch (which) {
    case Failure::noRelease:
        return "noRelease";
    case Failure::download:
        return "download";
    case Failure::damaged:
        return "damaged";
    case Failure::notOurs:
        return "notOurs";
    case Failure::notNewer:
        return "notNewer";
    case Failure::cannotReplace:
        return "cannotReplace";
    case Failure::unpack:
        return "unpack";
    }
    return "unknown";
}

} // namespace Updater
