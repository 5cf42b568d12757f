/*
 * Turns the pieces of a letter into an XSLT stylesheet that writes the same content as plain text,
 * compiles it once and applies it to a parsed source. Clock values are written between two
 * markers, which WithoutClockValues uses to cut them out before texts are compared. The source
 * passed to Apply stays the caller's.
 */
#include "XsltPeer.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

namespace bench {

namespace {

using Kind = workload::Piece::Kind;

// Working one character at a time keeps the ampersands it adds from being escaped again. Single
// quotes pass unchanged, which suits the double-quoted attribute that LookupTemplate puts a select
// in.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string FieldTemplate(const std::string& name) {
    if (name == "docname")
        return "<xsl:value-of select=\"$docname\"/>";
    if (name == "docpath")
        return "<xsl:value-of select=\"$docpath\"/>";
    // Names other than docname, docpath and currtime end up here as a full date and time, so a new
    // kind of field needs its own branch above.
    const std::string function = name == "currtime" ? "date:time()" : "date:date-time()";
    return std::string("<xsl:text>") + kClockOpen + "</xsl:text><xsl:value-of select=\"" +
           function + "\"/><xsl:text>" + kClockClose + "</xsl:text>";
}

// The pieces share one template, where XSLT 1.0 forbids two variables of the same name, hence the
// number. The variable lets one evaluation serve both the test and the loop. The for-each writes
// each node found, where value-of on the set would write only the first. The fallback n/a must
// equal the alt text in MarkupOf.
std::string LookupTemplate(const std::string& select, int number) {
    const std::string variable = "lookup" + std::to_string(number);
    return "<xsl:variable name=\"" + variable + "\" select=\"" + Escaped(select) +
           "\"/><xsl:choose><xsl:when test=\"$" + variable + "\"><xsl:for-each select=\"$" +
           variable +
           "\"><xsl:value-of select=\".\"/></xsl:for-each></xsl:when>"
           "<xsl:otherwise>n/a</xsl:otherwise></xsl:choose>";
}

// xsltApplyStylesheet takes its parameters as XPath expressions.
std::string Quoted(const char* text) {
    return std::string("'") + text + "'";
}

} // namespace

std::string StylesheetOf(const std::vector<workload::Piece>& pieces) {
    std::string body;
    int lookups = 0;
    for (const workload::Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Text:
            body += "<xsl:text>" + Escaped(piece.value) + "</xsl:text>";
            break;
        case Kind::Paragraph:
            // The newline needs xsl:text around it, since a stylesheet's whitespace-only text is
            // otherwise stripped. Paragraph styles have no counterpart in text output.
            body += "<xsl:text>&#10;</xsl:text>";
            break;
        case Kind::Field:
            body += FieldTemplate(piece.value);
            break;
        case Kind::Lookup:
            body += LookupTemplate(piece.value, ++lookups);
            break;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
           " xmlns:date=\"http://exslt.org/dates-and-times\" extension-element-prefixes=\"date\">"
           "<xsl:output method=\"text\" encoding=\"UTF-8\"/>"
           "<xsl:param name=\"docname\"/><xsl:param name=\"docpath\"/>"
           "<xsl:template match=\"/\">" +
           body + "</xsl:template></xsl:stylesheet>";
}

void XsltPeer::Free::operator()(xsltStylesheet* stylesheet) const {
    xsltFreeStylesheet(stylesheet);
}

XsltPeer::XsltPeer(const std::vector<workload::Piece>& pieces) {
    // The EXSLT functions must be registered before a transformation calls date:time(). A local
    // static does this once per process, also when several threads construct peers.
    static const bool registered = [] {
        exsltRegisterAll();
        return true;
    }();
    (void)registered;
    const std::string text = StylesheetOf(pieces);
    xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "peer.xsl",
                                     nullptr, XML_PARSE_NONET);
    if (!document)
        return;
    // The stylesheet takes the document over, also when it fails to compile.
    stylesheet_.reset(xsltParseStylesheetDoc(document));
}

std::optional<std::string> XsltPeer::Apply(xmlDoc* source) const {
    if (!stylesheet_ || !source)
        return std::nullopt;
    // The quotes make the name an XPath string literal: without them Quarterly would be read as an
    // element name. Such a literal has no escapes, so the value must hold no single quote, while
    // the folder's backslashes are plain characters.
    static const std::string docName = Quoted(workload::kDocName);
    static const std::string docFolder = Quoted(workload::kDocFolder);
    // Name and value alternate up to the closing null. The pointers stay valid because both
    // strings are static.
    const char* parameters[] = {"docname", docName.c_str(), "docpath", docFolder.c_str(), nullptr};
    xmlDoc* result = xsltApplyStylesheet(stylesheet_.get(), source, parameters);
    if (!result)
        return std::nullopt;
    xmlChar* text = nullptr;
    int length = 0;
    const int saved = xsltSaveResultToString(&text, &length, result, stylesheet_.get());
    // The text is a buffer of its own, so the result tree can go before it is read.
    xmlFreeDoc(result);
    std::optional<std::string> output;
    // An empty result can leave the text null with length 0; it becomes an empty string, distinct
    // from the nullopt of a failure.
    if (saved == 0)
        output.emplace(text ? reinterpret_cast<const char*>(text) : "",
                       static_cast<std::size_t>(length));
    xmlFree(text);
    return output;
}

// Copies what lies outside the markers: "at ", a marked 12:00 and " by" give "at  by". An opening
// marker with no closing one drops the rest of the text.
std::string WithoutClockValues(const std::string& text) {
    std::string kept;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(kClockOpen, from);
        kept += text.substr(from, open == std::string::npos ? std::string::npos : open - from);
        if (open == std::string::npos)
            return kept;
        const std::size_t close = text.find(kClockClose, open);
        if (close == std::string::npos)
            return kept;
        // sizeof counts the terminating null, so one is taken off to land on the first character
        // after the marker.
        from = close + sizeof kClockClose - 1;
    }
}

} // namespace bench
