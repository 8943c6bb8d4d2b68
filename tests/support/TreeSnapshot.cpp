/*
 * Walks a tree recursively and renders each entry as text in a sorted map, ready for comparison. A
 * tree that cannot be opened gives an empty map.
 */
#include "TreeSnapshot.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

std::map<std::string, std::string> treeSnapshot(const fs::path &tree)
{
    std::map<std::string, std::string> items;
    std::error_code error;
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
         it.increment(error)) {
        struct stat status
        {};

        ::lstat(it->path().c_str(), &status);
        // The mode comes first, in octal: a file of mode 0644 holding "hi" becomes "644 hi". lstat
        // describes a link itself, not its target.
        std::ostringstream item;
        item << std::oct << (status.st_mode & 07777) << " ";
        if (S_ISLNK(status.st_mode)) {
            item << "-> " << fs::read_symlink(it->path()).native();
        } else if (S_ISREG(status.st_mode)) {
            std::ifstream file(it->path(), std::ios::binary);
            item << std::string(std::istreambuf_iterator<char>(file), {});
        } else {
            item << "folder";
        }
        items[it->path().lexically_relative(tree).native()] = item.str();
    }
    return items;
}
