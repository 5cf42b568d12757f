// The source-data cache: items, the collection's order, search and growth.
#include "Tessmark/XMLStgItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tessmark;

namespace {

// Exercises StorageItem and StorageCollection through their public calls, with small XML texts as
// records. AddNumbered fills a collection with roots r0, r1 and so on; RootName and RootNames read
// those names back, so checks on order compare names instead of pointers. The tests go from one
// item's load and output parameters to searches by path and key, then to clearing, growth, removal
// and failed adds. Each test builds its own objects, so none depends on another having run.
constexpr const char16_t* kPath = u"TaggedTxtData";

// Null for the path, key and document asks GetContents for the tree alone. A tree without a root
// element gives an empty name.
std::u16string RootName(const StorageItem& item) {
    xmldom::XmlTree tree;
    item.GetContents(nullptr, nullptr, nullptr, &tree);
    const xmldom::XmlNode root = tree.documentElement();
    return root ? root.nodeName() : u"";
}

// Adds items whose root elements are named r0, r1, ... under `key`.
void AddNumbered(StorageCollection& cache, const char16_t* key, int from, int to) {
    // The range is half open: from 10 to 11 adds r10 alone.
    for (int i = from; i < to; ++i) {
        const std::string text = "<r" + std::to_string(i) + "/>";
        // The size passed counts the terminating null, so "<r0/>" goes in as 6. A failed ASSERT
        // here returns from this helper only; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(
            cache.AddItem(kPath, key, text.c_str(), static_cast<std::uint32_t>(text.size() + 1)),
            S_OK);
    }
}

// Walks the indexes from 0 up to Count(), so the names come out in the collection's own order and
// the vector's length is the count.
std::vector<std::u16string> RootNames(const StorageCollection& cache) {
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < cache.Count(); ++i) {
        StorageItem* item = nullptr;
        EXPECT_EQ(cache.GetItemAt(i, &item), S_OK);
        names.push_back(RootName(*item));
    }
    return names;
}

TEST(StorageItemTest, LoadKeepsPathKeyDocumentAndRoot) {
    StorageItem item;
    // The text has 21 characters. Cut at 12 it would end after "<people><p/>", with the root left
    // open, so S_OK shows that the length does not limit what is parsed.
    ASSERT_EQ(item.Load(kPath, u"people", 12, "<people><p/></people>"), S_OK)
        << "the length is only tested for 0";
    const char16_t* path = nullptr;
    const char16_t* key = nullptr;
    tessmark::ComPtr<xmldom::XmlDocument> document;
    xmldom::XmlTree tree;
    EXPECT_EQ(item.GetContents(&path, &key, &document, &tree), S_OK);
    EXPECT_EQ(std::u16string(path), kPath);
    EXPECT_EQ(std::u16string(key), u"people");
    ASSERT_TRUE(document);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree.documentElement().nodeName(), u"people");
    EXPECT_EQ(document->documentElement().nodeName(), u"people");
}

TEST(StorageItemTest, LoadFailures) {
    StorageItem item;
    EXPECT_EQ(item.Load(kPath, u"k", 0, "<a/>"), E_INVALIDARG) << "length 0, even for good XML";
    // From here each call has one null argument and is otherwise good: 5 is the four characters of
    // "<a/>" and the null after them.
    EXPECT_EQ(item.Load(nullptr, u"k", 5, "<a/>"), E_INVALIDARG);
    EXPECT_EQ(item.Load(kPath, nullptr, 5, "<a/>"), E_INVALIDARG);
    EXPECT_EQ(item.Load(kPath, u"k", 5, nullptr), E_INVALIDARG);
    // Starts non-null so that the check below can tell a null written by GetContents from a
    // variable it never touched.
    const char16_t* path = u"unchanged";
    item.GetContents(&path, nullptr, nullptr, nullptr);
    EXPECT_EQ(path, nullptr) << "a rejected load leaves the item as it was";

    // The arguments are acceptable but the end tag does not match, so the failure is E_FAIL
    // instead of E_INVALIDARG, and the item ends up with no root element.
    EXPECT_EQ(item.Load(kPath, u"k", 7, "<a><b></a>"), E_FAIL);
    xmldom::XmlTree tree;
    item.GetContents(nullptr, nullptr, nullptr, &tree);
    EXPECT_FALSE(tree.documentElement());
}

// AddRef returns the new count, which makes it a probe for the number of references. Each probe is
// paired with a Release, or the counts compared later would be off by one.
TEST(StorageItemTest, GetContentsAssignsHoldersLikeSmartPointers) {
    StorageItem item;
    ASSERT_EQ(item.Load(kPath, u"k", 5, "<a/>"), S_OK);
    tessmark::ComPtr<xmldom::XmlDocument> document;
    item.GetContents(nullptr, nullptr, &document, nullptr);
    ASSERT_TRUE(document);
    // Holding: the item's reference, ours, and the one this AddRef adds.
    const std::uint32_t before = document->AddRef();
    document->Release();
    // The holder already has this document. Storing it again without releasing the old reference
    // would show up as a count one higher.
    item.GetContents(nullptr, nullptr, &document, nullptr);
    EXPECT_EQ(document->AddRef(), before) << "the same object again changes no count";
    document->Release();

    StorageItem other;
    ASSERT_EQ(other.Load(kPath, u"k", 5, "<b/>"), S_OK);
    // A second holder keeps the first document alive and its count readable once `document` has
    // been switched to the other item's document.
    tessmark::ComPtr<xmldom::XmlDocument> held = document;
    const std::uint32_t heldBefore = held->AddRef();
    held->Release();
    other.GetContents(nullptr, nullptr, &document, nullptr);
    EXPECT_EQ(held->AddRef(), heldBefore - 1) << "the object held before lost one reference";
    held->Release();

    // The holder still has the other item's document here, so an empty holder afterwards means
    // that GetContents wrote the null and did not skip it.
    item.Reset();
    item.GetContents(nullptr, nullptr, &document, nullptr);
    EXPECT_FALSE(document) << "a null field empties the holder";
}

TEST(StorageCollectionTest, RecordsOfOneKeyAreFoundInOrder) {
    StorageCollection cache;
    AddNumbered(cache, u"k", 0, 2);
    StorageItem* item = nullptr;
    // 99 is no index in this collection, so the 0 expected below must have been written by the
    // call.
    std::uint32_t index = 99;
    ASSERT_EQ(cache.FindAndGetItem(0, kPath, u"k", &item, &index), S_OK);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(RootName(*item), u"r0");
    ASSERT_EQ(cache.FindAndGetItem(index + 1, kPath, u"k", &item, &index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(RootName(*item), u"r1");
    // The index is 1, so the search starts at 2, which equals the count. A miss nulls the item and
    // sets the index to 0xFFFFFFFF, leaving no stale result behind.
    EXPECT_EQ(cache.FindAndGetItem(index + 1, kPath, u"k", &item, &index), E_FAIL);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(index, 0xFFFFFFFFu);
}

TEST(StorageCollectionTest, SearchIsExactAndNullKeyMatchesNothing) {
    StorageCollection cache;
    AddNumbered(cache, u"Key", 0, 1);
    std::uint32_t index = 0;
    // FindItem answers 1 or 0, unlike FindAndGetItem, which returns an HRESULT. The misses that
    // follow differ from the stored key by case, by being a prefix, and by being longer.
    EXPECT_EQ(cache.FindItem(0, kPath, u"Key", &index), 1);
    EXPECT_EQ(cache.FindItem(0, kPath, u"key", &index), 0);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(cache.FindItem(0, kPath, u"Ke", &index), 0);
    EXPECT_EQ(cache.FindItem(0, kPath, u"Key2", &index), 0);
    EXPECT_EQ(cache.FindItem(0, u"Other", u"Key", &index), 0);
    EXPECT_EQ(cache.FindItem(0, kPath, nullptr, &index), 0);
    EXPECT_EQ(cache.FindItem(1, kPath, u"Key", &index), 0) << "start equal to count";
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(cache.FindItem(0, nullptr, u"Key", &index), 0);
    // Path and key do match here; without a place for the index the answer is still 0.
    EXPECT_EQ(cache.FindItem(0, kPath, u"Key", nullptr), 0);

    StorageItem* item = nullptr;
    // A null key is an invalid argument here, while FindItem above treats it as a plain miss.
    EXPECT_EQ(cache.FindAndGetItem(0, kPath, nullptr, &item, &index), E_INVALIDARG);
    EXPECT_EQ(cache.FindAndGetItem(0, kPath, u"Key", nullptr, &index), E_INVALIDARG);
}

// The indexes of the items of (path, key), found one after another.
std::vector<std::uint32_t> Found(const StorageCollection& cache, const char16_t* path,
                                 const char16_t* key) {
    std::vector<std::uint32_t> found;
    std::uint32_t index = 0;
    // The loop has to end on a miss before the index is used again: 0xFFFFFFFF + 1 wraps to 0 and
    // would start the search over.
    for (std::uint32_t start = 0; cache.FindItem(start, path, key, &index) == 1; start = index + 1)
        found.push_back(index);
    return found;
}

TEST(StorageCollectionTest, StreamsClearedAndFetchedAgainAreFoundWhereTheyNowStand) {
    // More streams than the index keeps empty entries for, round after round
    // as a merge clears and fetches each record's streams, one key under two
    // paths.
    StorageCollection cache;
    // Forty distinct keys, from sA up to sh, since 'A' + 39 is 'h'.
    std::vector<std::u16string> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back(u"s" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    for (const std::u16string& key : keys)
        AddNumbered(cache, key.c_str(), 0, 2);
    // Shares its key with keys[0] but not its path. It is the 81st item, and it is never added
    // again after the first round clears it.
    ASSERT_EQ(cache.AddItem(u"Other", u"sA", "<o/>", 5), S_OK);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < keys.size(); k += 2)
            ASSERT_EQ(cache.ClearStream(keys[k].c_str()), S_OK);
        // In round 0, 81 items less the 40 of the 20 even keys and the one under the other path
        // leave 40. Later rounds drop whatever the previous round added back.
        ASSERT_EQ(cache.Count(), 40u) << "two items of each of the 20 streams kept";
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::vector<std::uint32_t> found = Found(cache, kPath, keys[k].c_str());
            if (k % 2 == 0) {
                EXPECT_TRUE(found.empty()) << round << " " << k;
                continue;
            }
            ASSERT_EQ(found.size(), 2u) << round << " " << k;
            // The two items of a key were added together and removal keeps the order, so they
            // remain neighbours although their indexes shift.
            EXPECT_EQ(found[1], found[0] + 1);
            StorageItem* item = nullptr;
            ASSERT_EQ(cache.GetItemAt(found[0], &item), S_OK);
            EXPECT_EQ(RootName(*item), u"r0");
        }
        EXPECT_TRUE(Found(cache, u"Other", u"sA").empty()) << "a clear takes every path";
        for (std::size_t k = 0; k < keys.size(); k += 2)
            AddNumbered(cache, keys[k].c_str(), 0, 1 + round);
        // Each cleared key gets 1, 2 and then 3 items back, so the totals are 60, 80 and 100.
        ASSERT_EQ(cache.Count(), 40u + 20u * static_cast<std::uint32_t>(1 + round));
        for (std::size_t k = 0; k < keys.size(); k += 2) {
            const std::vector<std::uint32_t> found = Found(cache, kPath, keys[k].c_str());
            ASSERT_EQ(found.size(), static_cast<std::size_t>(1 + round)) << round << " " << k;
            StorageItem* item = nullptr;
            ASSERT_EQ(cache.GetItemAt(found.back(), &item), S_OK);
            EXPECT_EQ(RootName(*item),
                      u"r" + std::u16string(1, static_cast<char16_t>(u'0' + round)));
        }
        for (std::size_t k = 1; k < keys.size(); k += 2)
            EXPECT_EQ(Found(cache, kPath, keys[k].c_str()).size(), 2u) << round << " " << k;
    }
}

TEST(StorageCollectionTest, GrowsGeometricallyFromTenSlotsAndKeepsStorageOnClear) {
    StorageCollection cache;
    EXPECT_EQ(cache.Capacity(), 0u);
    EXPECT_EQ(cache.Clear(), S_OK) << "clearing a collection that never held an item";
    AddNumbered(cache, u"k", 0, 10);
    EXPECT_EQ(cache.Capacity(), 10u);
    // Ten items fill the first ten slots exactly; the eleventh forces the doubling to 20, and
    // below it is the 21st that forces 40.
    AddNumbered(cache, u"k", 10, 11);
    EXPECT_EQ(cache.Capacity(), 20u);
    AddNumbered(cache, u"k", 11, 21);
    EXPECT_EQ(cache.Capacity(), 40u) << "doubled, so a million records cost no quadratic copying";
    EXPECT_EQ(cache.Count(), 21u);

    EXPECT_EQ(cache.Clear(), S_OK);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Capacity(), 40u);
    AddNumbered(cache, u"k", 0, 40);
    EXPECT_EQ(cache.Capacity(), 40u) << "the next items reuse the storage";
}

TEST(StorageCollectionTest, RemovalKeepsOrderAndBoundsAreChecked) {
    StorageCollection cache;
    AddNumbered(cache, u"k", 0, 4);
    // r2 and r3 move down to indexes 1 and 2, which leaves index 3 out of range for the checks
    // below.
    EXPECT_EQ(cache.RemoveItemAt(1), S_OK);
    EXPECT_EQ(RootNames(cache), (std::vector<std::u16string>{u"r0", u"r2", u"r3"}));
    // The same bad index gives E_UNEXPECTED here but E_INVALIDARG from GetItemAt.
    EXPECT_EQ(cache.RemoveItemAt(3), E_UNEXPECTED);
    EXPECT_EQ(cache.Count(), 3u);
    StorageItem* item = nullptr;
    EXPECT_EQ(cache.GetItemAt(3, &item), E_INVALIDARG);
    EXPECT_EQ(cache.GetItemAt(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(cache.RemoveItemAt(2), S_OK);
    EXPECT_EQ(RootNames(cache), (std::vector<std::u16string>{u"r0", u"r2"}));
}

TEST(StorageCollectionTest, FailedLoadLeavesTheCollectionAsItWas) {
    StorageCollection cache;
    AddNumbered(cache, u"k", 0, 2);
    // An unclosed element fails in the parser, whereas the next two calls are turned down for
    // their arguments. Comparing the names afterwards would reveal a half-added item from any of
    // the three.
    EXPECT_EQ(cache.AddItem(kPath, u"k", "<a>", 4), E_FAIL);
    EXPECT_EQ(cache.AddItem(kPath, u"k", "<a/>", 0), E_INVALIDARG);
    EXPECT_EQ(cache.AddItem(kPath, nullptr, "<a/>", 5), E_INVALIDARG);
    EXPECT_EQ(RootNames(cache), (std::vector<std::u16string>{u"r0", u"r1"}));
}

} // namespace
