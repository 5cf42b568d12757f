// The registry of live components: growth, order, removal and failure.
#include "Tessmark/Tessmark.h"
#include "kit/LinkedModule.h"
#include "kit/ModuleLoader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace tessmark;

namespace {

// The tests below rely on each call adding one entry at the end of the registry, and on the last
// release of the returned pointer taking that entry out again.
tessmark::ComPtr<ITaggedText> Create() {
    return testkit::NewComponent(testkit::LinkedModule());
}

// The registry holds concrete component pointers, so an interface pointer has to be cast down
// before the two can be compared. The cast is unchecked and holds only for objects from Create();
// the result is borrowed and adds no reference.
TaggedTextComponent* ComponentOf(const tessmark::ComPtr<ITaggedText>& text) {
    return static_cast<TaggedTextComponent*>(text.get());
}

// A snapshot in registry order with null slots left out, so comparisons see only live components.
// It holds no references: an entry in an older snapshot dangles once its component is released.
std::vector<TaggedTextComponent*> Entries() {
    const InstanceRegistry& registry = TheInstanceRegistry();
    std::vector<TaggedTextComponent*> live;
    std::copy_if(registry.items, registry.items + registry.count, std::back_inserter(live),
                 [](TaggedTextComponent* component) { return component != nullptr; });
    return live;
}

TEST(InstanceRegistryTest, GrowthStepsFollowTheCountBeforeTheAppend) {
    // Each pair is a count and the step expected for it, mostly taken on both sides of a change:
    // 24 still gives 8, while 25 gives 25. The last pair shows that the step stays at 2500 far
    // beyond the last change.
    const std::pair<std::int32_t, std::int32_t> steps[] = {
        {0, 8},       {24, 8},      {25, 25},     {99, 25},      {100, 50},
        {199, 50},    {200, 100},   {499, 100},   {500, 500},    {1999, 500},
        {2000, 1000}, {4999, 1000}, {5000, 2500}, {100000, 2500}};
    for (auto [n, step] : steps)
        EXPECT_EQ(RegistryGrowthStep(n), step) << "n=" << n;
}

TEST(InstanceRegistryTest, CapacityRunsThroughTheGrowthTable) {
    // The exact counts of 300 and 0 below hold only if no other test has left a component alive.
    ASSERT_EQ(TheInstanceRegistry().count, 0);
    std::vector<tessmark::ComPtr<ITaggedText>> live;
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 300; ++i) {
        live.push_back(Create());
        const std::int32_t capacity = TheInstanceRegistry().capacity;
        // Notes a capacity only when it differs from the last one, which leaves one entry for each
        // growth instead of 300.
        if (capacities.empty() || capacities.back() != capacity)
            capacities.push_back(capacity);
    }
    // Storage is never shrunk while loaded, so a registry that already grew in
    // an earlier test starts higher; the steps from 8 on are fixed.
    const std::vector<std::int32_t> table = {8, 16, 24, 32, 57, 82, 107, 157, 207, 307};
    // The table is the running sum of the steps: a full 24 adds 8 and gives 32, a full 32 adds 25
    // and gives 57, a full 107 adds 50, and a full 207 adds 100 to reach 307, enough for the 300
    // components. The search finds where this run joins the table.
    auto first = std::find(table.begin(), table.end(), capacities.front());
    ASSERT_NE(first, table.end());
    EXPECT_EQ(capacities, std::vector<std::int32_t>(first, table.end()));
    EXPECT_EQ(TheInstanceRegistry().count, 300);
    live.clear();
    EXPECT_EQ(TheInstanceRegistry().count, 0);
    EXPECT_EQ(TheInstanceRegistry().capacity, 307) << "storage never shrinks";
}

TEST(InstanceRegistryTest, RemovalKeepsTheOrderOfTheOthers) {
    tessmark::ComPtr<ITaggedText> a = Create();
    tessmark::ComPtr<ITaggedText> b = Create();
    tessmark::ComPtr<ITaggedText> c = Create();
    tessmark::ComPtr<ITaggedText> d = Create();
    EXPECT_EQ(Entries(),
              (std::vector{ComponentOf(a), ComponentOf(b), ComponentOf(c), ComponentOf(d)}));
    // The removals take a middle entry, then the last, then the first. Filling the gap with the
    // last entry would show here at once, as a, d, c instead of a, c, d.
    b.reset();
    EXPECT_EQ(Entries(), (std::vector{ComponentOf(a), ComponentOf(c), ComponentOf(d)}));
    d.reset();
    EXPECT_EQ(Entries(), (std::vector{ComponentOf(a), ComponentOf(c)}));
    a.reset();
    EXPECT_EQ(Entries(), (std::vector{ComponentOf(c)}));
}

TEST(InstanceRegistryTest, FailedFactoryCallsLeaveTheRegistryAsItWas) {
    tessmark::ComPtr<ITaggedText> a = Create();
    const std::vector<TaggedTextComponent*> before = Entries();
    void* out = nullptr;
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // The first three calls each spoil one argument: a first argument of 0, a null out pointer, a
    // null identifier. The last two are well formed and fail on the identifier, where IUnknown is
    // refused just like a made-up one.
    EXPECT_EQ(ClassFactoryFunc(0, &IID_ITaggedText, &out), E_INVALIDARG);
    EXPECT_EQ(ClassFactoryFunc(1, &IID_ITaggedText, nullptr), E_INVALIDARG);
    EXPECT_EQ(ClassFactoryFunc(1, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(ClassFactoryFunc(1, &IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(ClassFactoryFunc(1, &other, &out), E_NOINTERFACE);
    EXPECT_EQ(Entries(), before);
}

TEST(InstanceRegistryTest, UnloadFreesTheStorageAndLeavesLiveComponents) {
    tessmark::ComPtr<ITaggedText> a = Create();
    InstanceRegistry& registry = TheInstanceRegistry();
    registry.FreeStorage(); // what unload does
    EXPECT_EQ(registry.items, nullptr);
    EXPECT_EQ(registry.count, 0);
    EXPECT_EQ(registry.capacity, 0);
    EXPECT_EQ(a->AddRef(), 2u) << "the component is untouched";
    // Gives back the extra reference, so that the reset below drops the last one and the component
    // really goes through its removal.
    a->Release();
    a.reset(); // its removal from the emptied registry changes nothing
    EXPECT_EQ(registry.count, 0);
}

TEST(InstanceRegistryTest, RemovingAnUnknownPointerChangesNothing) {
    tessmark::ComPtr<ITaggedText> a = Create();
    TheInstanceRegistry().Remove(nullptr);
    EXPECT_EQ(Entries(), (std::vector{ComponentOf(a)}));
}

// An allocator that fails whatever the size, for the growth test below.
void* NoMemory(std::size_t) {
    return nullptr;
}

TEST(InstanceRegistryTest, RegistryThatCannotGrowLeavesNothingHalfMade) {
    InstanceRegistry& registry = TheInstanceRegistry();
    // Fill the current storage so the next append must grow.
    std::vector<tessmark::ComPtr<ITaggedText>> live;
    // After FreeStorage() count and capacity can both be 0, and the loop alone would then add
    // nothing. This first component makes sure there are entries for the failed growth to
    // preserve.
    live.push_back(Create());
    while (registry.count < registry.capacity)
        live.push_back(Create());
    const std::vector<TaggedTextComponent*> before = Entries();

    SetRegistryAllocatorForTesting(NoMemory);
    // The out pointer starts non-null, so finding null afterwards proves that the failing call
    // cleared it.
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_EQ(ClassFactoryFunc(1, &IID_ITaggedText, &out), E_OUTOFMEMORY);
    // Null brings back an allocator that works. This has to come before the next Create(), which
    // needs the very growth that has just failed.
    SetRegistryAllocatorForTesting(nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Entries(), before);

    live.push_back(Create());
    EXPECT_EQ(registry.count, static_cast<std::int32_t>(before.size()) + 1);
}

} // namespace
