// What the module promises a host's sink and provider (the order of the sink
// calls, the two-call protocol, no references taken), as the test kit's
// objects check it: each broken promise is kept, and handed to a handler when
// one is set (the fuzz targets abort there).
#ifndef TESSMARK_TESTS_KIT_PROMISELOG_H
#define TESSMARK_TESTS_KIT_PROMISELOG_H

#include <string>
#include <vector>

namespace testkit {

class PromiseLog {
public:
    using Handler = void (*)(const char* what);

    /// Notes `what` as broken unless `kept`.
    void Check(bool kept, const char* what);
    /// Calls `handler` with each promise broken from now on.
    void OnBreak(Handler handler) { handler_ = handler; }
    /// The promises broken so far, in order.
    const std::vector<std::string>& Broken() const { return broken_; }

private:
    std::vector<std::string> broken_;
    Handler handler_ = nullptr;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_PROMISELOG_H
