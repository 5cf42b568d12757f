// The simple paths: read from the expression's text, walked depth first over
// the tree. A depth-first walk of child steps meets the selected nodes in
// document order, and each once, so nothing is sorted or merged.
#include "xmldom/libxml2/XMLDomXPathSimple.h"

#include <cstring>

namespace xmldom::detail {
namespace {

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The length of the ASCII name that `text` starts with; 0 for none.
std::size_t NameLength(std::string_view text) {
    if (text.empty() || !IsNameStart(text.front()))
        return 0;
    std::size_t length = 1;
    while (length < text.size() && IsNameChar(text[length]))
        ++length;
    return length;
}

// Reads the name test at the start of `text` ("*" or a name) into `name`
// (empty for *); its length, 0 for none.
std::size_t ReadNameTest(std::string_view text, std::string& name) {
    if (!text.empty() && text.front() == '*') {
        name.clear();
        return 1;
    }
    const std::size_t length = NameLength(text);
    name.assign(text.substr(0, length));
    return length;
}

// Reads "[n]", n from 1 to 999,999,999 written without a leading zero, at
// the start of `text` into `position`; its length, 0 for none.
std::size_t ReadPosition(std::string_view text, std::uint32_t& position) {
    constexpr std::size_t kMostDigits = 9;
    if (text.size() < 3 || text[0] != '[' || text[1] < '1' || text[1] > '9')
        return 0;
    std::uint32_t value = 0;
    std::size_t at = 1;
    while (at < text.size() && at <= kMostDigits && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
    if (at >= text.size() || text[at] != ']')
        return 0;
    position = value;
    return at + 1;
}

// libxml2's test of a name against an element or attribute name.
bool SameName(const xmlChar* name, const std::string& wanted) {
    return name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), wanted.c_str()) == 0;
}

bool ElementMatches(const SimplePath::Step& step, const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE &&
           (step.name.empty() || (node->ns == nullptr && SameName(node->name, step.name)));
}

// An unprefixed attribute name matches an attribute in no namespace (or, as
// libxml2 has it, in one bound to no prefix); @* matches every attribute.
bool AttributeMatches(const std::string& name, const xmlAttr* attribute) {
    if (attribute->type != XML_ATTRIBUTE_NODE)
        return false;
    if (name.empty())
        return true;
    return (attribute->ns == nullptr || attribute->ns->prefix == nullptr) &&
           SameName(attribute->name, name);
}

// The units a walk takes, up to its bound.
class Work {
public:
    explicit Work(std::uint64_t bound) noexcept : bound(bound) {}

    /// Takes one unit; false, and met, when the bound allows no more.
    bool Take() noexcept {
        if (walk.units >= bound) {
            walk.metBound = true;
            return false;
        }
        ++walk.units;
        return true;
    }
    bool Met() const noexcept { return walk.metBound; }
    SimplePath::Walk Result() const noexcept { return walk; }

private:
    std::uint64_t bound;
    SimplePath::Walk walk;
};

// The first node from `node` on, among its following siblings, that `step`
// selects: for a step with a position, the node at that position among
// those it matches. Null when there is none, or when the bound is met.
const xmlNode* FirstMatch(const SimplePath::Step& step, const xmlNode* node, Work& work) {
    std::uint32_t matched = 0;
    for (; node != nullptr; node = node->next) {
        if (!work.Take())
            return nullptr;
        if (ElementMatches(step, node) && (step.position == 0 || ++matched == step.position))
            return node;
    }
    return nullptr;
}

// The node that `step` selects after `node`, which it selected.
const xmlNode* NextMatch(const SimplePath::Step& step, const xmlNode* node, Work& work) {
    return step.position != 0 ? nullptr : FirstMatch(step, node->next, work);
}

NodeRef Ref(const void* node) {
    return NodeRef{const_cast<void*>(node), false};
}

} // namespace

std::optional<SimplePath> SimplePath::Read(std::string_view expression) {
    SimplePath path;
    std::size_t at = 0;
    while (at < expression.size()) {
        if (expression[at] != '/')
            return std::nullopt;
        const std::string_view rest = expression.substr(at + 1);
        if (!path.steps.empty()) {
            if (rest == "text()") {
                path.last = Last::Text;
                return path;
            }
            if (!rest.empty() && rest.front() == '@') {
                const std::size_t length = ReadNameTest(rest.substr(1), path.attributeName);
                if (length == 0 || length != rest.size() - 1)
                    return std::nullopt;
                path.last = Last::Attribute;
                return path;
            }
        }
        Step step;
        std::size_t length = ReadNameTest(rest, step.name);
        if (length == 0)
            return std::nullopt;
        length += ReadPosition(rest.substr(length), step.position);
        path.steps.push_back(std::move(step));
        at += 1 + length;
    }
    if (path.steps.empty())
        return std::nullopt;
    return path;
}

SimplePath::Walk SimplePath::Select(const xmlDoc* doc, std::uint64_t bound,
                                    std::vector<NodeRef>& nodes) const {
    Work work(bound);
    if (!work.Take() || doc == nullptr)
        return work.Result();
    const std::size_t deepest = steps.size() - 1;
    // `node` is a candidate for steps[level] among the children of `parent`
    // (null for the document's).
    std::size_t level = 0;
    const xmlNode* parent = nullptr;
    const xmlNode* node = FirstMatch(steps[0], doc->children, work);
    while (!work.Met()) {
        if (node == nullptr) {
            if (parent == nullptr)
                break;
            --level;
            node = NextMatch(steps[level], parent, work);
            parent = level == 0 ? nullptr : parent->parent;
            continue;
        }
        if (level < deepest) {
            parent = node;
            node = FirstMatch(steps[++level], node->children, work);
            continue;
        }
        switch (last) {
        case Last::Element:
            nodes.push_back(Ref(node));
            break;
        case Last::Attribute:
            for (const xmlAttr* attribute = node->properties; attribute != nullptr;
                 attribute = attribute->next) {
                if (!work.Take())
                    break;
                if (AttributeMatches(attributeName, attribute))
                    nodes.push_back(Ref(attribute));
            }
            break;
        case Last::Text:
            for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (!work.Take())
                    break;
                if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
                    nodes.push_back(Ref(child));
            }
            break;
        }
        node = NextMatch(steps[level], node, work);
    }
    return work.Result();
}

} // namespace xmldom::detail
