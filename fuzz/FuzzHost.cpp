/*
 * Ends the process with a message on standard error when a check fails, whether it was made
 * directly through Expect or reported by a watched PromiseLog; both use the same handler.
 */
#include "FuzzHost.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzzhost {

namespace {

void BrokenPromise(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

} // namespace

void Expect(bool condition, const char* what) {
    if (!condition)
        BrokenPromise(what);
}

void InitializeHost() {
    // This path cannot exist: a registry without the log's switch.
    setenv("TESSMARK_REGISTRY_FILE", "/dev/null/no-registry.reg", 0);
}

bool SlowInputMode() {
    // Read once, at the first call, so later changes to the environment have no effect. Unset,
    // empty and exactly "0" mean off.
    static const bool slow = [] {
        const char* chosen = std::getenv("TESSMARK_FUZZ_SLOW");
        return chosen != nullptr && *chosen != '\0' && std::string_view(chosen) != "0";
    }();
    return slow;
}

tessmark::ComPtr<ITaggedText> CreateComponent() {
    auto [hr, component] = testkit::LinkedModule().CreateComponent();
    Expect(hr == S_OK && component, "ClassFactoryFunc creates a component");
    return std::move(component);
}

void AbortOnBrokenPromise(testkit::PromiseLog& promises) {
    promises.OnBreak(BrokenPromise);
}

} // namespace fuzzhost
