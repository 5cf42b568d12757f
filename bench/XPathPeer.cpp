/*
 * Compiles the select expressions once and evaluates them against one document through a shared
 * context. Texts and Run both go through Evaluate and differ only in what they do with each node's
 * text. The source document is borrowed and must outlive the object.
 */
#include "XPathPeer.h"

#include <cstring>

namespace bench {

namespace {
struct FreeObject {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
} // namespace

// Each early return leaves ready_ false, so Ready reports a null source or an expression that did
// not compile.
CompiledLookups::CompiledLookups(xmlDoc* source, const std::vector<std::string>& selects) {
    if (!source)
        return;
    context_.reset(xmlXPathNewContext(source));
    if (!context_ || xmlXPathContextSetCache(context_.get(), 1, -1, 0) != 0)
        return;
    context_->node = xmlDocGetRootElement(source);
    for (const std::string& select : selects) {
        expressions_.emplace_back(
            xmlXPathCompile(reinterpret_cast<const xmlChar*>(select.c_str())));
        if (!expressions_.back())
            return;
    }
    ready_ = true;
}

template <typename Visit> bool CompiledLookups::Evaluate(Visit visit) const {
    for (const auto& expression : expressions_) {
        std::unique_ptr<xmlXPathObject, FreeObject> result(
            xmlXPathCompiledEval(expression.get(), context_.get()));
        if (!result || result->type != XPATH_NODESET)
            return false;
        const xmlNodeSet* nodes = result->nodesetval;
        // An empty result may have a null node set; it adds no text and is not a failure.
        for (int i = 0; nodes && i < nodes->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(nodes->nodeTab[i]);
            // The text is freed right after the visit, so a visitor must copy what it keeps.
            if (text)
                visit(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    return true;
}

bool CompiledLookups::Texts(std::vector<std::string>& texts) const {
    texts.clear();
    return ready_ && Evaluate([&](const char* text) { texts.emplace_back(text); });
}

std::int64_t CompiledLookups::Run() const {
    std::int64_t length = 0;
    Evaluate([&](const char* text) { length += static_cast<std::int64_t>(std::strlen(text)); });
    return length;
}

} // namespace bench
