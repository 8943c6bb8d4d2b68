#include "Updater.h"
#include "platform/files/FileDigest.h"
#include "platform/files/FileOperations.h"

namespace Updater {

std::string requirement(const Context &context)
{
    return signing::requirementText(bundleID, context.team, true);
}

std::string relaxedRequirement(const Context &context)
{
    return signing::requirementText(bundleID, context.team, false);
}

bool verify(const Path &app, std::string_view requirementText, const Context &context)
{
    const std::optional<signing::Requirement> compiled =
        signing::compileRequirement(requirementText);
    return compiled
        && signing::checkSignature(app, *compiled, context.keys, signing::checkFlags::all);
}

std::optional<std::string> sha256(const Path &file)
{
    return fileSha256(file);
}

// Linux does not translocate; the nearest is a copy run from a read-only mount, such as a
// mounted disk image, which cannot replace itself either.
bool isTranslocated(const Path &bundle, const Context &context)
{
    return bundle.native().find("/AppTranslocation/") != std::string::npos
        || context.files.isOnReadOnlyMount(bundle);
}

bool replaceable(const Path &bundle, const Context &context)
{
    // Renaming a folder into another parent rewrites its "..", so the bundle itself must be
    // writable as well as the folder that holds it.
    return bundle.extension() == ".app" && !isTranslocated(bundle, context)
        && context.files.isWritable(bundle.parent_path()) && context.files.isWritable(bundle);
}

} // namespace Updater
