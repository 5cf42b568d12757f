// Symbolic names of result codes for the error log.
#ifndef TESSMARK_DIAGNOSTICS_RESULTCODENAMES_H
#define TESSMARK_DIAGNOSTICS_RESULTCODENAMES_H

#include <tessmark/TessmarkTypes.h>

#include <cstddef>

namespace diagnostics {

/// Fills `nameBuffer` with the facility label of `hr`, a NUL, the code's
/// symbolic name and a NUL; either text may be empty. The last byte of the
/// buffer is always NUL. `nameBufferSize` must be at least 19.
void nameResultCode(HRESULT hr, std::size_t nameBufferSize, char* nameBuffer) noexcept;

} // namespace diagnostics

#endif // TESSMARK_DIAGNOSTICS_RESULTCODENAMES_H
