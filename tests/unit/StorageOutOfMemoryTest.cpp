// Exhausted memory while the cache grows: the collection stays as it was.
// This suite replaces the global allocation functions so that a test can make
// the next allocation fail.
#include "Tessmark/XMLStgItem.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>

using namespace tessmark;

namespace {
bool failNextAllocation = false;

void* Allocate(std::size_t size) noexcept {
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr const char16_t* kPath = u"TaggedTxtData";

void AddItems(StorageCollection& cache, int n) {
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(cache.AddItem(kPath, u"k", "<r/>", 5), S_OK);
}

TEST(StorageOutOfMemoryTest, NoRoomForMoreSlotsLeavesTheCollectionAsItWas) {
    StorageCollection cache;
    AddItems(cache, 10);
    StorageItem* first = nullptr;
    ASSERT_EQ(cache.GetItemAt(0, &first), S_OK);

    failNextAllocation = true; // the growth from 10 to 20 slots
    EXPECT_EQ(cache.AddItem(kPath, u"k", "<r/>", 5), E_OUTOFMEMORY);
    EXPECT_EQ(cache.Count(), 10u);
    EXPECT_EQ(cache.Capacity(), 10u);
    StorageItem* still = nullptr;
    ASSERT_EQ(cache.GetItemAt(0, &still), S_OK);
    EXPECT_EQ(still, first);

    AddItems(cache, 1);
    EXPECT_EQ(cache.Capacity(), 20u) << "a later add grows as usual";
}

TEST(StorageOutOfMemoryTest, NoMemoryForTheItemLeavesTheCollectionAsItWas) {
    StorageCollection cache;
    AddItems(cache, 3);
    failNextAllocation = true; // room exists; the item itself cannot be made
    EXPECT_EQ(cache.AddItem(kPath, u"k", "<r/>", 5), E_OUTOFMEMORY);
    EXPECT_EQ(cache.Count(), 3u);
}

} // namespace
