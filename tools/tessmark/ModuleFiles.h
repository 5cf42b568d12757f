// What the command needs to know of the platform's files: the module's file
// name, the program's own folder and the current one, and how a name is taken.
#ifndef TESSMARK_TOOLS_TESSMARK_MODULEFILES_H
#define TESSMARK_TOOLS_TESSMARK_MODULEFILES_H

#include <string>

namespace tessmark::cli::files {

/// The module's file name on this platform.
extern const char* const kModuleFileName;
/// The separator written between folders.
extern const char kSeparator;

/// The folder of the running program, separator included. False with
/// `error` set when its path is unknown.
bool ExecutableFolder(std::string& folder, std::string& error);
/// The current folder, without a separator at its end (unless it is the
/// root). False with `error` set when it cannot be found.
bool CurrentFolder(std::string& folder, std::string& error);
/// Whether anything exists at `path`.
bool Exists(const std::string& path);
/// Whether `path` exists and is not a regular file (a FIFO, a device, a
/// folder), which loading would block on or read without end.
bool IsOtherThanARegularFile(const std::string& path);
/// `name` as a path the loader takes as it stands: a bare name would be
/// searched for in the system's folders, so it is taken in the current one.
std::string AsFilePath(const std::string& name);

} // namespace tessmark::cli::files

#endif // TESSMARK_TOOLS_TESSMARK_MODULEFILES_H
