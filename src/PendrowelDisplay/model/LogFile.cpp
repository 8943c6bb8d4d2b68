/*
 * Works out where the log lives, makes its folder and appends one timestamped line per call. The
 * file is opened and closed for each line, so nothing is held between calls; makeStandardFolder()
 * has to come before the first append() to the standard path.
 */
#include "LogFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Iso8601.h"

namespace logfile {

namespace {

constexpr std::string_view folderName = "Pendrowel Display";
constexpr std::string_view fileName = "Pendrowel Display.log";

std::filesystem::path stateHome()
{
    // An unset, empty or relative value falls through to HOME.
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        return state;
    }
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".local" / "state";
}

} // namespace

std::filesystem::path standardPath()
{
    return stateHome() / folderName / fileName;
}

bool makeStandardFolder()
{
    const std::filesystem::path folder = standardPath().parent_path();
    std::error_code error;
    // Parents get default permissions; only the last folder is made with 0700. The error goes
    // unread, as mkdir then fails too.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        return true;
    }
    return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

void append(const std::filesystem::path &file, std::string_view message, SystemTime now)
{
    std::string line = formatIso8601(now);
    line += ' ';
    line += message;
    line += '\n';

    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A file of exactly 1,000,000 bytes still takes the line, one of 1,000,001 is removed first; a
    // missing file sets the error and skips this.
    if (!error && size > maxBytes) {
        std::filesystem::remove(file, error);
    }
    // A missing folder makes the open fail: the line is lost, as every failure here.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        // A write may take only part: 20 of 50 bytes leave 30 for the next round.
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(descriptor);
}

} // namespace logfile
