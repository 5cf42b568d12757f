// The hand-written peer of W2: the same lookups with libxml2 directly, each
// expression compiled once, one XPath context (its object cache on) reused
// for every evaluation on the parsed source document.
#ifndef TESSMARK_BENCH_XPATHPEER_H
#define TESSMARK_BENCH_XPATHPEER_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class CompiledLookups {
public:
    CompiledLookups(xmlDoc* source, const std::vector<std::string>& selects);
    bool Ready() const { return ready_; }

    /// The text of each node each expression selects, in order; false when
    /// an evaluation fails or is not a node-set.
    bool Texts(std::vector<std::string>& texts) const;
    /// The same evaluations, reading each text once (its length is returned).
    std::int64_t Run() const;

private:
    struct FreeContext {
        void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
    };
    struct FreeExpression {
        void operator()(xmlXPathCompExpr* expression) const { xmlXPathFreeCompExpr(expression); }
    };
    template <typename Visit> bool Evaluate(Visit visit) const;

    std::unique_ptr<xmlXPathContext, FreeContext> context_;
    std::vector<std::unique_ptr<xmlXPathCompExpr, FreeExpression>> expressions_;
    bool ready_ = false;
};

} // namespace bench

#endif // TESSMARK_BENCH_XPATHPEER_H
