// The XML source-data cache: one parsed source document per StorageItem, and
// a component's ordered StorageCollection of them.
#ifndef TESSMARK_XMLSTGITEM_H
#define TESSMARK_XMLSTGITEM_H

#include "xmldom/XMLDom.h"
#include <tessmark/ComPtr.h>
#include <tessmark/TessmarkTypes.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessmark {

/// Sets a document's selection language to XPath. E_INVALIDARG for a null
/// document; a failure of the property itself raises.
HRESULT SetXPathSelection(const ComPtr<xmldom::XmlDocument>& document);

/// What an XPath expression selected in one document: the texts of its nodes
/// in document order, or a failure of the selection itself (a syntax error,
/// an undeclared prefix, a result that is not a node-set).
struct Selection {
    bool failed = false;
    std::vector<std::u16string> texts;
};

/// One source document: the path and key it was delivered under and the
/// document parsed from its record. A cached
/// document never changes, and XPath has no side effects, so the item also
/// remembers what each expression selected in it.
class StorageItem {
public:
    StorageItem() = default;
    StorageItem(const StorageItem&) = delete;
    StorageItem& operator=(const StorageItem&) = delete;
    virtual ~StorageItem();

    /// Parses `text` (UTF-8, up to its first NUL) into a new document.
    /// `length` is the record's byte length; it must not be 0 and is not
    /// otherwise used. S_OK when the document is parsed and kept.
    HRESULT Load(const char16_t* path, const char16_t* key, std::uint32_t length, const char* text);
    /// Hands out the item's contents; each argument may be null. Path and key
    /// are borrowed; the document holder is assigned like a counted smart
    /// pointer, the tree holder a new hold on the document's tree (an empty
    /// hold when there is no document).
    HRESULT GetContents(const char16_t** pathOut, const char16_t** keyOut,
                        ComPtr<xmldom::XmlDocument>* docHolder, xmldom::XmlTree* treeHolder) const;
    /// Empties the item: path, key, document, remembered selections.
    void Reset();
    /// Whether the item was delivered under exactly this path and key.
    bool IsOf(std::u16string_view path, std::u16string_view key) const noexcept {
        return sourceKey && *sourceKey == key && sourcePath && *sourcePath == path;
    }
    /// As IsOf, for a terminated `path`, compared as it is read.
    bool IsOf(const char16_t* path, std::u16string_view key) const noexcept;
    /// Whether the item was delivered for stream `key`, under any path.
    bool IsOfStream(std::u16string_view key) const noexcept {
        return sourceKey && *sourceKey == key;
    }

    /// What `expression` selected here before, or null. Shared, so that it
    /// outlives a clear made while its texts are being written.
    std::shared_ptr<const Selection> FindSelection(std::u16string_view expression) const;
    /// Remembers what `expression` selected, in place of what it selected
    /// before.
    void KeepSelection(std::u16string_view expression, Selection selection);
    /// About the bytes that remembering `selection` under `expression` takes.
    static std::size_t SelectionBytes(std::u16string_view expression,
                                      const Selection& selection) noexcept;
    /// Forgets every remembered selection.
    void ForgetSelections() noexcept { selections.clear(); }

private:
    std::map<std::u16string, std::shared_ptr<const Selection>, std::less<>> selections;
    std::optional<std::u16string> sourcePath;
    std::optional<std::u16string> sourceKey;
    ComPtr<xmldom::XmlDocument> sourceDoc;
};

/// A component's source-data cache: items in the order they were added,
/// found by exact (case-sensitive) path and key.
class StorageCollection {
public:
    StorageCollection() = default;
    StorageCollection(const StorageCollection&) = delete;
    StorageCollection& operator=(const StorageCollection&) = delete;
    virtual ~StorageCollection();

    /// 1 and the index of the first item from `start` on with this path and
    /// key; 0 (index -1) when none. A null key matches nothing.
    int FindItem(std::uint32_t start, const char16_t* path, const char16_t* key,
                 std::uint32_t* indexOut) const;
    /// Loads a new item from one record and appends it; a failed load leaves
    /// the collection as it was. E_OUTOFMEMORY when there is no room.
    HRESULT AddItem(const char16_t* path, const char16_t* key, const char* text,
                    std::uint32_t length);
    /// Destroys the item at `index`, closing the gap in order.
    HRESULT RemoveItemAt(std::uint32_t index);
    /// A borrowed pointer to the item at `index`.
    HRESULT GetItemAt(std::uint32_t index, StorageItem** itemOut) const;
    /// FindItem and GetItemAt in one call; E_FAIL when nothing matches.
    HRESULT FindAndGetItem(std::uint32_t start, const char16_t* path, const char16_t* key,
                           StorageItem** itemOut, std::uint32_t* indexOut) const;
    /// Destroys every item; the slot storage stays. Always S_OK.
    HRESULT Clear();
    /// Destroys the items of stream `key`, keeping the others in their order.
    /// Always S_OK (short of memory to re-index, it destroys every item).
    HRESULT ClearStream(const char16_t* key) noexcept;

    /// Remembers what `expression` selected in `item` (an item of this
    /// collection), its size counted first: when it would take the
    /// remembered selections past kSelectionBudget bytes, those of every item
    /// are dropped first, so they never hold more than that, and a selection
    /// larger than the budget is not remembered at all.
    void KeepSelection(StorageItem& item, std::u16string_view expression,
                       Selection selection) noexcept;

    /// Changes whenever items are destroyed, so that a caller holding an
    /// item across a callback can tell whether it still exists.
    std::uint64_t Generation() const noexcept { return generation; }

    /// The most bytes the remembered selections of one collection take.
    static constexpr std::size_t kSelectionBudget = std::size_t{8} << 20;

    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(items.size()); }
    /// Slots allocated: 0 until the first AddItem, then 10, doubling after.
    std::uint32_t Capacity() const noexcept { return capacity; }

private:
    bool MakeRoom() noexcept;
    static std::size_t StreamHash(std::u16string_view key) noexcept;
    void IndexItem(std::uint32_t index);
    void RebuildIndex();

    std::vector<std::unique_ptr<StorageItem>> items; // in order of addition
    std::uint32_t capacity = 0;
    // The indexes of the items of each key, ascending, under the key's hash;
    // FindItem checks each candidate's path and key, so collisions and the
    // same key under another path only cost a comparison. The module asks
    // under one path only, so the path is left out of the hash.
    // An entry left empty by a clear stays, up to kKeptEmptyStreams of them,
    // so that a stream cleared and fetched again allocates no entry.
    std::unordered_map<std::size_t, std::vector<std::uint32_t>> streamIndex;
    std::size_t selectionBytes = 0;
    std::uint64_t generation = 0;
};

} // namespace tessmark

#endif // TESSMARK_XMLSTGITEM_H
