#include "XmlCheck.h"

#include <climits>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlversion.h>
#include <memory>

namespace tessmark::cli {
namespace {

struct FreeContext {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
struct FreeDoc {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// The error argument of libxml2's structured error callbacks, const since
// 2.12 (as the module's DOM adapter declares it too).
#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING;

// The context's own error channel: libxml2's process-wide handlers stay as
// they are, and nothing goes to standard error.
void OnError(void* userData, XmlErrorArg error) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR)
        return;
    // An unusable namespace URI is only a warning to the module as well.
    if (error->domain == XML_FROM_NAMESPACE && error->code == XML_WAR_NS_URI)
        return;
    auto* first = static_cast<std::optional<XmlProblem>*>(context->_private);
    if (first == nullptr || *first)
        return;
    XmlProblem problem;
    problem.line = error->line;
    problem.column = error->int2;
    problem.cause = error->message ? error->message : "not well-formed";
    while (!problem.cause.empty() && (problem.cause.back() == '\n' || problem.cause.back() == ' '))
        problem.cause.pop_back();
    *first = std::move(problem);
}

xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

} // namespace

std::optional<XmlProblem> CheckWellFormed(std::string_view utf8) {
    if (utf8.empty())
        return XmlProblem{0, 0, "the text is empty"};
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return XmlProblem{0, 0, "the text is too large"};
    std::unique_ptr<xmlParserCtxt, FreeContext> context(
        xmlCreateMemoryParserCtxt(utf8.data(), static_cast<int>(utf8.size())));
    if (!context)
        return XmlProblem{0, 0, "out of memory"};
    std::optional<XmlProblem> first;
    context->_private = &first;
    xmlCtxtUseOptions(context.get(), kParseOptions);
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    context->sax->serror = OnError;
    context->sax->resolveEntity = RefuseExternalEntity;
    xmlParseDocument(context.get());
    std::unique_ptr<xmlDoc, FreeDoc> doc(context->myDoc);
    context->myDoc = nullptr;
    if (!first && (!doc || !context->wellFormed))
        first = XmlProblem{0, 0, "not well-formed"};
    return first;
}

} // namespace tessmark::cli
