// Texts whose parse costs libxml2 more than linear time unless the module's
// parse bounds it, made to any size: the tests take them just past each bound,
// the hostile benchmarks at the sizes that first showed them. Header only, so
// that any suite or benchmark can use it.
#ifndef TESSMARK_TESTS_KIT_HOSTILETEXT_H
#define TESSMARK_TESTS_KIT_HOSTILETEXT_H

#include <string>

namespace testkit::hostile {

inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\"?>";

/// `levels` nested elements, each declaring `perLevel` prefixes, around
/// `elements` empty elements that resolve their names against all of them.
inline std::string NamespacesInScope(int levels, int perLevel, int elements) {
    std::string xml = std::string(kXmlDeclaration) + "<r>";
    for (int level = 0; level < levels; ++level) {
        xml += "<a";
        for (int i = 0; i < perLevel; ++i)
            xml += " xmlns:p" + std::to_string(level) + "_" + std::to_string(i) + "=\"u\"";
        xml += ">";
    }
    for (int i = 0; i < elements; ++i)
        xml += "<e/>";
    for (int level = 0; level < levels; ++level)
        xml += "</a>";
    return xml + "</r>";
}

/// The same declarations around `references` references to an entity
/// holding a prefixed element, each copy of which resolves its prefix there.
inline std::string NamespacesInScopeOfEntityCopies(int levels, int perLevel, int references) {
    std::string xml = std::string(kXmlDeclaration) +
                      "<!DOCTYPE r [<!ENTITY e \"<q:x q:a=''/>\">]><r xmlns:q=\"urn:q\">";
    for (int level = 0; level < levels; ++level) {
        xml += "<a";
        for (int i = 0; i < perLevel; ++i)
            xml += " xmlns:p" + std::to_string(level) + "_" + std::to_string(i) + "=\"u\"";
        xml += ">";
    }
    for (int i = 0; i < references; ++i)
        xml += "&e;";
    for (int level = 0; level < levels; ++level)
        xml += "</a>";
    return xml + "</r>";
}

/// One attribute whose enumeration has `tokens` tokens:
/// <!ATTLIST x a (t0|t1|...) #IMPLIED>.
inline std::string Enumeration(int tokens) {
    std::string xml = std::string(kXmlDeclaration) + "<!DOCTYPE x [<!ATTLIST x a (";
    for (int i = 0; i < tokens; ++i)
        xml += (i > 0 ? "|t" : "t") + std::to_string(i);
    return xml + ") #IMPLIED>]><x/>";
}

/// The same enumeration written through two parameter entities, where the
/// text of the document holds no '|' of it outside an entity value.
inline std::string EnumerationThroughParameterEntities(int tokens) {
    std::string xml = std::string(kXmlDeclaration) + "<!DOCTYPE x [<!ENTITY % p \"";
    for (int i = 0; i < tokens; ++i)
        xml += (i > 0 ? "|t" : "t") + std::to_string(i);
    return xml + "\"><!ENTITY % d \"<!ATTLIST x a (&#37;p;) #IMPLIED>\">%d;]><x/>";
}

/// `declared` attributes defaulted by the document type for <x>, then
/// `elements` of <x/>, each of which libxml2 gives all of them.
inline std::string DefaultedAttributes(int declared, int elements) {
    std::string xml = std::string(kXmlDeclaration) + "<!DOCTYPE r [";
    for (int i = 0; i < declared; ++i)
        xml += "<!ATTLIST x a" + std::to_string(i) + " CDATA \"v\">";
    xml += "]><r>";
    for (int i = 0; i < elements; ++i)
        xml += "<x/>";
    return xml + "</r>";
}

/// `references` references to a one-letter entity, all one text.
inline std::string MergedEntityText(int references) {
    std::string xml = std::string(kXmlDeclaration) + "<!DOCTYPE r [<!ENTITY a \"x\">]><r>";
    for (int i = 0; i < references; ++i)
        xml += "&a;";
    return xml + "</r>";
}

/// One element with `count` attributes.
inline std::string ManyAttributes(int count) {
    std::string xml = std::string(kXmlDeclaration) + "<r";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"v\"";
    return xml + "/>";
}

/// `count` empty sibling elements: <r><e/>...</r>. libxml2 merges what a
/// step on a sibling or document-order axis gives each of them by comparing
/// it with all merged before.
inline std::string Siblings(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<e/>";
    return xml + "</r>";
}

/// `count` elements each alone in a parent of its own: <r><a><e/></a>...</r>,
/// so that their parents and ancestors are as many as they are.
inline std::string Pairs(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<a><e/></a>";
    return xml + "</r>";
}

/// `count` empty elements of names never seen before: <r><n0/><n1/>...</r>
/// (names starting with `prefix`).
/// libxml2 2.9's parser dictionary stops widening its table at some 4,600
/// buckets, so each new name past that costs more than the one before.
inline std::string DistinctNames(int count, const std::string& prefix = "n") {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<" + prefix + std::to_string(i) + "/>";
    return xml + "</r>";
}

/// `count` entities of distinct names declared, none of them referenced.
inline std::string DistinctEntityNames(int count) {
    std::string xml = "<!DOCTYPE r [";
    for (int i = 0; i < count; ++i)
        xml += "<!ENTITY e" + std::to_string(i) + " \"\">";
    return xml + "]><r/>";
}

} // namespace testkit::hostile

#endif // TESSMARK_TESTS_KIT_HOSTILETEXT_H
