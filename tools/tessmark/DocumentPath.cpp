/*
 * Turns a relative document path into an absolute one by joining it to the current folder, while a
 * path that starts from a root in either platform's style passes through unchanged.
 */
#include "DocumentPath.h"

#include "ModuleFiles.h"

namespace tessmark::cli {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool IsAbsoluteDocumentPath(const std::string& path) {
    if (!path.empty() && IsSeparator(path[0]))
        return true;
    // "C:letter.xml" has no separator after the colon, so it counts as relative.
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
}

bool AbsoluteDocumentPath(const std::string& path, std::string& absolute, std::string& error) {
    if (path.empty() || IsAbsoluteDocumentPath(path)) {
        absolute = path;
        return true;
    }
    std::string folder;
    if (!files::CurrentFolder(folder, error))
        return false;
    // "./letter.xml" is "letter.xml": the folder the module shows is the
    // current one, not a "." below it.
    std::size_t start = 0;
    // ".//a.xml" loses three characters and becomes "a.xml"; "../a.xml" stays whole, as its second
    // character is no separator.
    while (path.size() > start + 1 && path[start] == '.' && IsSeparator(path[start + 1])) {
        start += 2;
        while (start < path.size() && IsSeparator(path[start]))
            ++start;
    }
    // A root folder already ends in a separator and must not get a second one.
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += files::kSeparator;
    absolute = folder + path.substr(start);
    return true;
}

} // namespace tessmark::cli
