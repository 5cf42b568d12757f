// The --doc path as the module gets it: absolute, so that docname and
// docpath have a folder to split off.
#ifndef TESSMARK_TOOLS_TESSMARK_DOCUMENTPATH_H
#define TESSMARK_TOOLS_TESSMARK_DOCUMENTPATH_H

#include <string>

namespace tessmark::cli {

/// Whether `path` names its place from a root: "/...", "\\server\...", or a
/// drive's "C:\..." or "C:/...". Both styles count on both platforms, since
/// the module splits a path at either separator.
bool IsAbsoluteDocumentPath(const std::string& path);

/// `path` as it stands when absolute (or empty); else the current folder, a separator
/// and `path` without its leading "./" steps. False with `error` set when the
/// current folder cannot be found.
bool AbsoluteDocumentPath(const std::string& path, std::string& absolute, std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_DOCUMENTPATH_H
