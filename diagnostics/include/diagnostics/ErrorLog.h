// The module's one error report and the per-load diagnostic log behind it.
#ifndef TESSMARK_DIAGNOSTICS_ERRORLOG_H
#define TESSMARK_DIAGNOSTICS_ERRORLOG_H

#include <tessmark/TessmarkTypes.h>

/// Writes one line for `hr` to the error log when the log is switched on for
/// the host application; otherwise does nothing visible. Never fails and never
/// changes what the caller does next. `extraText` may be null.
void reportError(HRESULT hr, const char* extraText, const char* sourceFile, int line) noexcept;

#endif // TESSMARK_DIAGNOSTICS_ERRORLOG_H
