// The adapter's parse for a host's own diagnostics: the command-line host
// says why the module refused a text, and which of a template's lookups find
// nothing, from the parse the module itself makes, with its settings and its
// bounds on libxml2's work, rather than from a parse of its own.
#ifndef TESSMARK_INTERFACES_LIBXML2_XMLDOMDIAGNOSTICS_H
#define TESSMARK_INTERFACES_LIBXML2_XMLDOMDIAGNOSTICS_H

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xmldom {

/// The error argument of libxml2's structured error callbacks, which became
/// const in 2.12: the adapter's and its hosts' callbacks compile against both.
#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

/// Why a load refused a text.
struct LoadProblem {
    std::string cause;
    int line = 0;   // where the parser stood, 1-based; 0 when not known
    int column = 0; // 1-based, in characters; 0 when not known
    /// Refused by one of the parse's bounds (nesting, entity expansion,
    /// libxml2's work) rather than by the rules of XML.
    bool pastLimit = false;
};

/// The problem that refuses `utf8` (UTF-8 XML) as a document load, or
/// nothing when the text loads.
std::optional<LoadProblem> CheckDocumentText(std::string_view utf8);

struct FreeLoadedDocument {
    void operator()(xmlDocPtr doc) const noexcept { xmlFreeDoc(doc); }
};
using LoadedDocument = std::unique_ptr<xmlDoc, FreeLoadedDocument>;

/// The tree a document load builds of `utf8` (entities expanded, white
/// space as the DOM keeps it), for queries with libxml2 itself; null when
/// the load refuses the text.
LoadedDocument LoadDocumentTree(std::string_view utf8);

class XPathBudget;

/// What a lookup's selection finds in a document that LoadDocumentTree
/// built, evaluated as the module evaluates it: from the root element, with
/// the module's step bound, its counting of unions and string values, and
/// `budget` charged.
struct SelectionCheck {
    enum class Outcome { Selected, Nothing, Failed };
    Outcome outcome = Outcome::Nothing;
    std::string failure; // why it failed, as the DOM says it
};
SelectionCheck CheckSelection(xmlDocPtr doc, std::string_view utf8Expression, XPathBudget& budget);

} // namespace xmldom

#endif // TESSMARK_INTERFACES_LIBXML2_XMLDOMDIAGNOSTICS_H
