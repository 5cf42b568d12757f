// The module's one error report and the per-load diagnostic log behind it.
#ifndef TESSMARK_DIAGNOSTICS_ERRORLOG_H
#define TESSMARK_DIAGNOSTICS_ERRORLOG_H

#include <tessmark/TessmarkTypes.h>

#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace diagnostics {

/// Writes one line for `hr` to the error log when the log is switched on for
/// the host application; otherwise does nothing visible. Never fails and never
/// changes what the caller does next. `extraText` may be null.
void reportError(HRESULT hr, const char* extraText, const char* sourceFile, int line) noexcept;

/// Reports `hr` from the calling site, whose file and line the log names, and
/// hands the code back, so that a report site reads `return Report(hr);`.
#ifdef __cpp_lib_source_location
inline HRESULT Report(HRESULT hr,
                      std::source_location site = std::source_location::current()) noexcept {
    reportError(hr, nullptr, site.file_name(), static_cast<int>(site.line()));
    return hr;
}
#else
// Clang 14 with libstdc++ lacks std::source_location; the builtins it is
// made of give the same file and line.
inline HRESULT Report(HRESULT hr, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE()) noexcept {
    reportError(hr, nullptr, file, line);
    return hr;
}
#endif

} // namespace diagnostics

#endif // TESSMARK_DIAGNOSTICS_ERRORLOG_H
