// Storage items and the storage collection of the source-data cache.
#include "XMLStgItem.h"

#include "diagnostics/ErrorLog.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>

namespace tessmark {

using diagnostics::Report;

namespace {

// The first slots; after them the storage doubles, so that filling it costs
// linear time however many records a stream has.
constexpr std::uint32_t kFirstSlots = 10;

// Index entries a clear may leave empty and keep: a merge clears each of a
// record's few streams before the next record fills it again.
constexpr std::size_t kKeptEmptyStreams = 16;

} // namespace

// ---- StorageItem ----------------------------------------------------------

HRESULT SetXPathSelection(const ComPtr<xmldom::XmlDocument>& document) {
    if (!document)
        return Report(E_INVALIDARG);
    // Raises when the property cannot be set; nothing here catches it.
    document->setProperty(u"SelectionLanguage", u"XPath");
    return S_OK;
}

StorageItem::~StorageItem() {
    Reset();
}

HRESULT StorageItem::Load(const char16_t* path, const char16_t* key, std::uint32_t length,
                          const char* text) {
    if (!path || !key || !text || length == 0)
        return Report(E_INVALIDARG);
    // Both copies are made before either is kept, so a failed copy leaves no
    // partial item behind.
    std::u16string pathCopy(path);
    std::u16string keyCopy(key);
    Reset();
    sourcePath = std::move(pathCopy);
    sourceKey = std::move(keyCopy);

    ComPtr<xmldom::XmlDocument> document;
    HRESULT hr = xmldom::CreateXmlDocument(document);
    if (hr < 0)
        return Report(hr);
    sourceDoc = std::move(document);
    hr = SetXPathSelection(sourceDoc);
    if (hr < 0)
        return Report(hr);
    // Record texts are narrow, parsed as they stand: UTF-8, where an
    // ill-formed sequence reads as U+FFFD; the ANSI code page on Windows.
    if (!sourceDoc->loadXML(std::string_view(text)))
        return Report(E_FAIL);
    return hr;
}

HRESULT StorageItem::GetContents(const char16_t** pathOut, const char16_t** keyOut,
                                 ComPtr<xmldom::XmlDocument>* docHolder,
                                 xmldom::XmlTree* treeHolder) const {
    if (pathOut)
        *pathOut = sourcePath ? sourcePath->c_str() : nullptr;
    if (keyOut)
        *keyOut = sourceKey ? sourceKey->c_str() : nullptr;
    if (docHolder)
        docHolder->assign(sourceDoc.get());
    if (treeHolder)
        *treeHolder = sourceDoc ? sourceDoc->tree() : xmldom::XmlTree();
    return S_OK;
}

bool StorageItem::IsOf(const char16_t* path, std::u16string_view key) const noexcept {
    if (!sourceKey || *sourceKey != key || !sourcePath)
        return false;
    // The kept path holds no NUL, so a shorter `path` ends at its first
    // difference and is never read past its end.
    const std::u16string& kept = *sourcePath;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (path[i] != kept[i])
            return false;
    }
    return path[kept.size()] == u'\0';
}

std::shared_ptr<const Selection> StorageItem::FindSelection(std::u16string_view expression) const {
    const auto found = selections.find(expression);
    return found == selections.end() ? nullptr : found->second;
}

std::size_t StorageItem::SelectionBytes(std::u16string_view expression,
                                        const Selection& selection) noexcept {
    // Bytes of the texts and the key, and a rough share for the node and the
    // strings' own blocks.
    std::size_t bytes = (expression.size() + 1) * sizeof(char16_t) + 96;
    for (const std::u16string& text : selection.texts)
        bytes += (text.size() + 1) * sizeof(char16_t) + sizeof(std::u16string);
    return bytes;
}

void StorageItem::KeepSelection(std::u16string_view expression, Selection selection) {
    selections.insert_or_assign(std::u16string(expression),
                                std::make_shared<const Selection>(std::move(selection)));
}

void StorageItem::Reset() {
    selections.clear();
    sourcePath.reset();
    sourceKey.reset();
    sourceDoc.reset();
}

// ---- StorageCollection ----------------------------------------------------

StorageCollection::~StorageCollection() {
    Clear();
}

std::size_t StorageCollection::StreamHash(std::u16string_view key) noexcept {
    return std::hash<std::u16string_view>{}(key);
}

void StorageCollection::IndexItem(std::uint32_t index) {
    const char16_t* itemPath = nullptr;
    const char16_t* itemKey = nullptr;
    items[index]->GetContents(&itemPath, &itemKey, nullptr, nullptr);
    if (itemPath && itemKey)
        streamIndex[StreamHash(itemKey)].push_back(index);
}

void StorageCollection::RebuildIndex() {
    for (auto& entry : streamIndex)
        entry.second.clear(); // its storage stays for the items indexed again
    for (std::uint32_t i = 0; i < Count(); ++i)
        IndexItem(i);
    std::size_t keptEmpty = 0;
    std::erase_if(streamIndex, [&](const auto& entry) {
        return entry.second.empty() && ++keptEmpty > kKeptEmptyStreams;
    });
}

int StorageCollection::FindItem(std::uint32_t start, const char16_t* path, const char16_t* key,
                                std::uint32_t* indexOut) const {
    if (!path || !indexOut) {
        Report(E_INVALIDARG);
        return 0;
    }
    *indexOut = 0xFFFFFFFFu;
    if (!key)
        return 0;
    // Exact, code unit by code unit: the search is case-sensitive.
    const std::u16string_view keyText(key);
    const auto stream = streamIndex.find(StreamHash(keyText));
    if (stream == streamIndex.end())
        return 0;
    const std::vector<std::uint32_t>& candidates = stream->second;
    for (auto i = std::lower_bound(candidates.begin(), candidates.end(), start);
         i != candidates.end(); ++i) {
        if (items[*i]->IsOf(path, keyText)) {
            *indexOut = *i;
            return 1;
        }
    }
    return 0;
}

bool StorageCollection::MakeRoom() noexcept {
    if (Count() < capacity)
        return true;
    const std::uint32_t step = capacity < kFirstSlots ? kFirstSlots : capacity;
    if (capacity > UINT32_MAX - step)
        return false;
    try {
        items.reserve(std::size_t{capacity} + step);
    } catch (const std::exception&) {
        return false; // the old storage is untouched
    }
    capacity += step;
    return true;
}

HRESULT StorageCollection::AddItem(const char16_t* path, const char16_t* key, const char* text,
                                   std::uint32_t length) {
    if (!path || !key || !text || length == 0)
        return Report(E_INVALIDARG);
    if (!MakeRoom())
        return E_OUTOFMEMORY;
    std::unique_ptr<StorageItem> item(new (std::nothrow) StorageItem());
    if (!item)
        return E_OUTOFMEMORY;
    // Room is reserved, so the append cannot throw.
    items.push_back(std::move(item));

    HRESULT hr;
    try {
        hr = items.back()->Load(path, key, length, text);
    } catch (...) {
        RemoveItemAt(Count() - 1);
        throw;
    }
    if (hr < 0) {
        RemoveItemAt(Count() - 1);
        return hr;
    }
    try {
        IndexItem(Count() - 1);
    } catch (...) {
        RemoveItemAt(Count() - 1); // an item the search can't find is not kept
        throw;
    }
    return hr;
}

HRESULT StorageCollection::RemoveItemAt(std::uint32_t index) {
    if (index >= Count())
        return Report(E_UNEXPECTED);
    const bool last = index + 1 == Count();
    if (last) {
        // The common case, a record that failed to load: at most its own entry goes.
        const char16_t* itemPath = nullptr;
        const char16_t* itemKey = nullptr;
        items[index]->GetContents(&itemPath, &itemKey, nullptr, nullptr);
        if (itemPath && itemKey) {
            const auto stream = streamIndex.find(StreamHash(itemKey));
            if (stream != streamIndex.end() && !stream->second.empty() &&
                stream->second.back() == index)
                stream->second.pop_back();
        }
    }
    items.erase(items.begin() + index);
    ++generation;
    if (!last)
        RebuildIndex(); // the later items moved down
    return S_OK;
}

HRESULT StorageCollection::GetItemAt(std::uint32_t index, StorageItem** itemOut) const {
    if (!itemOut || index >= Count())
        return Report(E_INVALIDARG);
    if (!items[index])
        return Report(E_FAIL);
    *itemOut = items[index].get();
    return S_OK;
}

HRESULT StorageCollection::FindAndGetItem(std::uint32_t start, const char16_t* path,
                                          const char16_t* key, StorageItem** itemOut,
                                          std::uint32_t* indexOut) const {
    if (!path || !key || !itemOut || !indexOut)
        return Report(E_INVALIDARG);
    *indexOut = 0xFFFFFFFFu;
    *itemOut = nullptr;
    std::uint32_t found = 0;
    if (!FindItem(start, path, key, &found))
        return E_FAIL;
    const HRESULT hr = GetItemAt(found, itemOut);
    if (hr < 0)
        return Report(hr);
    *indexOut = found;
    return S_OK;
}

HRESULT StorageCollection::Clear() {
    items.clear(); // the storage and capacity stay
    ++generation;
    streamIndex.clear();
    selectionBytes = 0;
    return S_OK;
}

HRESULT StorageCollection::ClearStream(const char16_t* key) noexcept {
    if (!key)
        return S_OK;
    const std::size_t before = items.size();
    const std::u16string_view keyText(key);
    std::erase_if(
        items, [&](const std::unique_ptr<StorageItem>& item) { return item->IsOfStream(keyText); });
    if (items.size() == before)
        return S_OK;
    ++generation;
    try {
        RebuildIndex();
    } catch (const std::bad_alloc&) {
        return Clear(); // an item the search can't find is not kept
    }
    return S_OK;
}

void StorageCollection::KeepSelection(StorageItem& item, std::u16string_view expression,
                                      Selection selection) noexcept {
    // A selection larger than the whole budget is not kept: the lookups
    // that need it select again.
    const std::size_t bytes = StorageItem::SelectionBytes(expression, selection);
    if (bytes > kSelectionBudget)
        return;
    if (bytes > kSelectionBudget - selectionBytes) {
        for (const std::unique_ptr<StorageItem>& each : items)
            each->ForgetSelections();
        selectionBytes = 0;
    }
    try {
        item.KeepSelection(expression, std::move(selection));
        selectionBytes += bytes;
    } catch (const std::bad_alloc&) {
        // Not remembered: the next lookup selects again.
    }
}

} // namespace tessmark
