// A selection's node list: the same on every implementation, since it only
// hands out the nodes it was given.
#include "xmldom/XMLDom.h"
#include "xmldom/XMLDomCalls.h"

namespace xmldom {

using detail::Returning;

HRESULT XmlNodeList::length(std::int32_t* out) const noexcept {
    return Returning("length", [&] {
        if (out == nullptr)
            return E_POINTER;
        *out = static_cast<std::int32_t>(selected.size());
        return S_OK;
    });
}

HRESULT XmlNodeList::item(std::int32_t index, XmlNode& out) const noexcept {
    out = XmlNode();
    return Returning("item", [&] {
        if (index < 0 || static_cast<std::size_t>(index) >= selected.size())
            return S_FALSE;
        out = XmlNode(treeRef, selected[static_cast<std::size_t>(index)]);
        return S_OK;
    });
}

} // namespace xmldom
