// The command's own account of the template's data lookups: which of them
// wrote their alt text, and why. The module says nothing on its interface
// about a lookup, so the command evaluates each one itself, with libxml2,
// over the same documents and by the module's rules: the documents of the
// stream in order, a select not beginning with '/' never evaluated, the
// root element as the context node, a failed expression passed over, and
// the alt written when no document selected a node.
#ifndef TESSMARK_TOOLS_TESSMARK_LOOKUPCHECK_H
#define TESSMARK_TOOLS_TESSMARK_LOOKUPCHECK_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;

namespace tessmark::cli {

/// Parsed source documents, owned.
class SourceDocuments {
public:
    SourceDocuments() = default;
    SourceDocuments(SourceDocuments&&) noexcept = default;
    SourceDocuments& operator=(SourceDocuments&&) noexcept = default;
    ~SourceDocuments();

    /// Takes `doc` (null is ignored).
    void Adopt(_xmlDoc* doc);
    /// Parses `utf8` as the module parses a record; a text that does not
    /// parse adds nothing (the module skips it too).
    void Parse(std::string_view utf8);
    /// Parses each record of a source-data blob, stopping where the module
    /// stops reading it.
    void ParseBlob(std::string_view blob);

    const std::vector<_xmlDoc*>& Documents() const { return documents_; }

private:
    struct FreeDoc {
        void operator()(_xmlDoc* doc) const;
    };
    std::vector<std::unique_ptr<_xmlDoc, FreeDoc>> owned_;
    std::vector<_xmlDoc*> documents_;
};

/// The data lookups of one template, found once and checked for each set of
/// documents. Check may run on several threads at once.
class LookupCheck {
public:
    struct Lookup {
        int line = 0;
        int column = 0; // 0 when it could not be told
        std::string stream;
        std::optional<std::string> select;
        bool hasAlt = false;
        std::string compileError; // the expression's syntax error, if any
    };

    /// The lookups of `markup` (none when it does not parse). `name` is how
    /// the template shows in messages.
    LookupCheck(const std::u16string& markup, std::string name);

    /// The documents of a stream, or null when the stream has none.
    using DocumentsOf = std::function<const std::vector<_xmlDoc*>*(const std::string& stream)>;

    /// One warning per lookup that wrote its alt text. A lookup in a stream
    /// that has no documents is passed over when `skipMissingStreams`
    /// (render warns about the stream itself).
    std::vector<std::string> Check(const DocumentsOf& documentsOf, bool skipMissingStreams) const;

    const std::vector<Lookup>& Lookups() const { return lookups_; }

private:
    std::string Where(const Lookup& lookup) const;

    std::string name_;
    std::vector<Lookup> lookups_;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_LOOKUPCHECK_H
