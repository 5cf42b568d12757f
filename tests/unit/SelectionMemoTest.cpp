// The cache's memory of what expressions selected: per item, dropped with the
// item, and bounded per collection.
#include "Tessmark/XMLStgItem.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <string>

using namespace tessmark;

namespace {

constexpr const char16_t* kPath = u"TaggedTxtData";

// The size passed includes the terminating NUL, hence the + 1. A failed assertion leaves only this
// helper; the calling test runs on.
void Add(StorageCollection& cache, const char16_t* key, const std::string& text) {
    ASSERT_EQ(cache.AddItem(kPath, key, text.c_str(), static_cast<std::uint32_t>(text.size() + 1)),
              S_OK);
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. The index must therefore
// be valid, since the pointer is dereferenced either way.
StorageItem& ItemAt(StorageCollection& cache, std::uint32_t index) {
    StorageItem* item = nullptr;
    EXPECT_EQ(cache.GetItemAt(index, &item), S_OK);
    return *item;
}

TEST(SelectionMemoTest, RememberedPerItemAndGoneWithAClear) {
    StorageCollection cache;
    Add(cache, u"k", "<a/>");
    Add(cache, u"k", "<b/>");
    // Both items share one key and one expression but get different selections, so a memory kept
    // per key would mix them up.
    cache.KeepSelection(ItemAt(cache, 0), u"/a", Selection{false, {u"x"}});
    cache.KeepSelection(ItemAt(cache, 1), u"/a", Selection{true, {}});
    const auto first = ItemAt(cache, 0).FindSelection(u"/a");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->texts, std::vector<std::u16string>{u"x"});
    ASSERT_TRUE(ItemAt(cache, 1).FindSelection(u"/a"));
    // A failed selection is remembered as well. It is found with its flag set, unlike an
    // expression never kept, for which nothing is found.
    EXPECT_TRUE(ItemAt(cache, 1).FindSelection(u"/a")->failed);
    EXPECT_FALSE(ItemAt(cache, 0).FindSelection(u"/b"));

    const std::uint64_t generation = cache.Generation();
    cache.Clear();
    EXPECT_NE(cache.Generation(), generation) << "holders of an item can tell it is gone";
    EXPECT_EQ(first->texts, std::vector<std::u16string>{u"x"}) << "a shared selection outlives it";
    // The new item has the same key, text and position as the old one, yet must start without its
    // memory.
    Add(cache, u"k", "<a/>");
    EXPECT_FALSE(ItemAt(cache, 0).FindSelection(u"/a"));
}

TEST(SelectionMemoTest, PastItsBudgetTheMemoryStartsAfresh) {
    StorageCollection cache;
    Add(cache, u"k", "<a/>");
    StorageItem& item = ItemAt(cache, 0);
    const std::u16string big(64 * 1024, u'x'); // 128 KB of text per selection
    // Each selection holds 65536 characters of 2 bytes, 131072 bytes in all, so this is the budget
    // divided by that and rounded down.
    const std::size_t fit = StorageCollection::kSelectionBudget / (big.size() * 2);
    auto name = [](std::size_t i) { return u"/e" + tessmark::ToUtf16(std::to_string(i)); };

    cache.KeepSelection(item, name(0), Selection{false, {big}});
    std::size_t added = 0;
    // Runs until the first selection disappears, which marks the fresh start. The second condition
    // ends the loop if nothing is ever dropped.
    while (item.FindSelection(name(0)) && added <= 2 * fit)
        cache.KeepSelection(item, name(++added), Selection{false, {big}});
    // The total is added + 1 because the first selection was kept before the loop. One either way
    // is allowed, since the estimate counts the characters alone.
    EXPECT_GE(added + 1, fit - 1) << "about the budget's worth is kept";
    EXPECT_LE(added + 1, fit + 1) << "and no more";
    EXPECT_TRUE(item.FindSelection(name(added))) << "the newest survives the fresh start";
}

TEST(SelectionMemoTest, ASelectionLargerThanTheBudgetIsNotKeptAndForgetsNothing) {
    StorageCollection cache;
    Add(cache, u"k", "<a/>");
    StorageItem& item = ItemAt(cache, 0);
    cache.KeepSelection(item, u"/small", Selection{false, {u"x"}});
    // Many small texts: each costs its string object besides its characters.
    Selection huge;
    // The string objects alone come to about the whole budget, although they hold no characters.
    // The next assertion makes sure that the total really exceeds it.
    huge.texts.assign(StorageCollection::kSelectionBudget / sizeof(std::u16string), u"");
    ASSERT_GT(StorageItem::SelectionBytes(u"/huge", huge), StorageCollection::kSelectionBudget);
    cache.KeepSelection(item, u"/huge", std::move(huge));
    EXPECT_FALSE(item.FindSelection(u"/huge"));
    EXPECT_TRUE(item.FindSelection(u"/small")) << "what was kept stays";
}

TEST(SelectionMemoTest, TheIndexKeepsOrderAcrossRemovalsAndInterleavedStreams) {
    StorageCollection cache;
    Add(cache, u"a", "<a0/>");
    Add(cache, u"b", "<b0/>");
    Add(cache, u"a", "<a1/>");
    Add(cache, u"b", "<b1/>");
    // The positions are a0 = 0, b0 = 1, a1 = 2, b1 = 3. A search starts at the given position and
    // returns a position in the whole collection, not within one key.
    std::uint32_t index = 0;
    EXPECT_EQ(cache.FindItem(0, kPath, u"a", &index), 1);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(cache.FindItem(1, kPath, u"a", &index), 1);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(cache.FindItem(3, kPath, u"a", &index), 0);
    EXPECT_EQ(cache.FindItem(0, u"OtherPath", u"a", &index), 0) << "the path takes part";

    // Removing a0 leaves b0 = 0, a1 = 1, b1 = 2. Positions remembered for both keys must shift,
    // not just those of the key that lost an item.
    ASSERT_EQ(cache.RemoveItemAt(0), S_OK); // the later items move down
    EXPECT_EQ(cache.FindItem(0, kPath, u"a", &index), 1);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(cache.FindItem(0, kPath, u"b", &index), 1);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(cache.FindItem(1, kPath, u"b", &index), 1);
    EXPECT_EQ(index, 2u);
}

} // namespace
