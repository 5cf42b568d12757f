// The host side of the fuzz targets: a component of the module linked into
// the target, through the host kit's tessmark::Module, and the test kit's
// sink and provider, watched so that a broken promise of the module (a sink
// call before BeginOutput, a second BeginOutput, a reference taken) aborts
// and libFuzzer keeps the input; memory errors are the sanitizers' to find.
#ifndef TESSMARK_FUZZ_FUZZHOST_H
#define TESSMARK_FUZZ_FUZZHOST_H

#include "kit/LinkedModule.h"
#include "kit/PromiseLog.h"

#include <tessmark/TessmarkHost.h>

namespace fuzzhost {

/// Aborts with `what` on standard error when `condition` is false.
void Expect(bool condition, const char* what);

/// Once per process: keeps the user's registry (and error log) out unless
/// $TESSMARK_REGISTRY_FILE names one.
void InitializeHost();

/// True when $TESSMARK_FUZZ_SLOW is set (fuzz/run --slow sets it): the
/// targets then make one resolution of each input rather than several, so
/// that the per-input time limit is one resolution's.
bool SlowInputMode();

/// A new component; aborts when the factory fails.
tessmark::ComPtr<ITaggedText> CreateComponent();

/// Makes every promise broken on `promises` abort.
void AbortOnBrokenPromise(testkit::PromiseLog& promises);

} // namespace fuzzhost

#endif // TESSMARK_FUZZ_FUZZHOST_H
