// White space after a load, as the DOM keeps it by default: text made only of
// white space is dropped unless xml:space="preserve" is in scope. Where it
// stood is recorded, so that an element's text can still separate the words
// it separated.
#include "xmldom/libxml2/XMLDomTree.h"

#include <array>
#include <climits>
#include <cstddef>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

bool IsXmlSpaceOnly(std::string_view text) {
    for (char c : text)
        if (!IsXmlSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Entity expansion can leave text next to text; the DOM shows one node. The
// run is joined in one piece: appending node by node would measure the
// growing text at every step (a million references to a one-letter entity
// took a quarter of an hour).
void MergeFollowingText(xmlNode* text) {
    if (text->next == nullptr || text->next->type != XML_TEXT_NODE)
        return;
    std::string merged(View(text->content));
    for (xmlNode* node = text->next; node != nullptr && node->type == XML_TEXT_NODE;
         node = node->next)
        merged += View(node->content);
    if (merged.size() > static_cast<std::size_t>(INT_MAX))
        throw std::bad_alloc();
    xmlNodeSetContentLen(text, reinterpret_cast<const xmlChar*>(merged.data()),
                         static_cast<int>(merged.size()));
    if (text->content == nullptr && !merged.empty())
        throw std::bad_alloc();
    while (text->next != nullptr && text->next->type == XML_TEXT_NODE) {
        xmlNode* following = text->next;
        xmlUnlinkNode(following);
        xmlFreeNode(following);
    }
}

enum class SpaceSetting { Inherit, Default, Preserve };

// The element's own xml:space; values other than the two keep the parent's.
SpaceSetting SpaceSettingOf(const xmlNode* element) {
    const xmlChar* xmlNamespace = XML_XML_NAMESPACE;
    for (const xmlAttr* attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->ns == nullptr || !xmlStrEqual(attribute->ns->href, xmlNamespace) ||
            !xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>("space")))
            continue;
        std::string value = AttributeValue(attribute);
        if (value == "preserve")
            return SpaceSetting::Preserve;
        if (value == "default")
            return SpaceSetting::Default;
        return SpaceSetting::Inherit;
    }
    return SpaceSetting::Inherit;
}

} // namespace

bool PreservesSpace(const xmlNode* element, bool inherited) {
    SpaceSetting setting = SpaceSettingOf(element);
    return setting == SpaceSetting::Inherit ? inherited : setting == SpaceSetting::Preserve;
}

bool InPreservedScope(const xmlNode* node) {
    for (const xmlNode* element = node->parent;
         element != nullptr && element->type == XML_ELEMENT_NODE; element = element->parent) {
        SpaceSetting setting = SpaceSettingOf(element);
        if (setting != SpaceSetting::Inherit)
            return setting == SpaceSetting::Preserve;
    }
    return false;
}

void NormaliseWhiteSpace(DocTree& tree) {
    struct Parent {
        xmlNode* node;
        bool preserve;
    };
    // Up to 128 elements still to visit live on the stack, enough for nearly
    // every document, so that the pass allocates nothing of its own.
    std::array<std::byte, 4096> firstBlocks;
    std::pmr::monotonic_buffer_resource arena(firstBlocks.data(), firstBlocks.size());
    std::pmr::vector<Parent> pending(&arena);
    pending.reserve(firstBlocks.size() / 2 / sizeof(Parent));
    pending.push_back({reinterpret_cast<xmlNode*>(tree.doc), false});
    while (!pending.empty()) {
        Parent parent = pending.back();
        pending.pop_back();
        for (xmlNode* child = parent.node->children; child != nullptr;) {
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back({child, PreservesSpace(child, parent.preserve)});
            if (child->type != XML_TEXT_NODE) {
                child = child->next;
                continue;
            }
            MergeFollowingText(child);
            xmlNode* next = child->next;
            std::string_view content = View(child->content);
            if (!parent.preserve && IsXmlSpaceOnly(content)) {
                if (!content.empty()) {
                    if (next != nullptr)
                        tree.MarkGap(next, DocTree::GapBefore);
                    else
                        tree.MarkGap(parent.node, DocTree::GapAtEnd);
                }
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
    }
}

} // namespace xmldom::detail
