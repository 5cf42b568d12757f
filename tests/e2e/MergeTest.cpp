// The host kit's Merge: every record rendered as one resolution of its own
// would render it, delivered in record order whatever the threads, with the
// records pulled lazily within the window.
#include "kit/ModuleLoader.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tessmark::MergeOptions;
using tessmark::MergeRecord;
using tessmark::MergeResult;

// Merges generated records through one template on one, two and eight threads and checks what is
// delivered, mostly against a single resolution of the same record. RecordNumber derives a record
// from its number alone, so that RenderAlone can render the same record again as the reference.
// Each test gives Merge a source callback, which fills in a record or returns false at the end,
// and a delivery callback, which returns false to stop. Counts of pulls and deliveries then show
// the order, the window and the point at which an exception comes out.
const std::u16string kTemplate =
    u"<body><intstgxml stream=\"who\" select=\"/c/@id\"/>:"
    u"<intstgxml stream=\"items\" select=\"/i\" alt=\"none\"/>:"
    u"<intstgxml stream=\"shop\" select=\"/s\" alt=\"no shop\"/></body>";

// Record n: its own customer, n % 3 item documents, and every fifth its
// own "shop", hiding the shared one.
MergeRecord RecordNumber(std::size_t n) {
    // Record 5 gets the id C-5, the items 5.0 and 5.1 and the shop "own 5". Record 6 gets the id
    // C-6, no item document and no shop, so it depends on the shared one.
    MergeRecord record;
    record.streams.push_back({u"who", {"<c id=\"C-" + std::to_string(n) + "\"/>"}});
    std::vector<std::string> items;
    for (std::size_t i = 0; i < n % 3; ++i)
        items.push_back("<i>" + std::to_string(n) + "." + std::to_string(i) + "</i>");
    // Added even when the list is empty, so for n % 3 == 0 the stream is present without documents
    // rather than absent.
    record.streams.push_back({u"items", items});
    if (n % 5 == 0)
        record.streams.push_back({u"shop", {"<s>own " + std::to_string(n) + "</s>"}});
    return record;
}

// What one resolution of its own renders for the record.
std::u16string RenderAlone(const tessmark::Module& module, const MergeRecord& record,
                           const std::string& sharedShop) {
    tessmark::MemoryProvider provider;
    provider.ServeRecords(u"shop", {sharedShop});
    // The shared shop is served first, so the comparison relies on a record's own "shop", served
    // later under the same name, taking its place as it does in a merge.
    for (const auto& [stream, documents] : record.streams)
        provider.ServeRecords(stream, documents);
    auto component = testkit::NewComponent(module);
    component->SetSourceDataProvider(&provider);
    tessmark::CallRecorder sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, kTemplate.c_str(), 0, &sink), S_OK);
    return sink.PlainText();
}

class MergeTest : public ::testing::TestWithParam<unsigned> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls Merge with a
    // module that did not load.
    void SetUp() override { ASSERT_TRUE(module.IsLoaded()) << module.Error(); }

    MergeOptions Options() const {
        MergeOptions options;
        options.markup = kTemplate;
        // The same document that the tests pass to RenderAlone as the shared shop. The two must
        // change together, or the records without a shop of their own no longer compare equal.
        options.sharedBlobs[u"shop"] = tessmark::BuildBlob({"<s>shared</s>"});
        options.threads = GetParam();
        // The tests that count pulls repeat this number as 3u in their limits, so it cannot change
        // alone.
        options.window = 3;
        return options;
    }

    tessmark::Module module{testkit::ModulePath()};
};

TEST_P(MergeTest, EachRecordAsAResolutionOfItsOwnInRecordOrder) {
    constexpr std::size_t kRecords = 60;
    std::atomic<std::size_t> pulled{0}; // read on the delivering thread
    std::vector<std::u16string> merged;
    const auto outcome = tessmark::Merge(
        module, Options(),
        [&](MergeRecord& record) {
            if (pulled.load() == kRecords)
                return false;
            // Counting up before making the record starts the numbers at 1, which is also where
            // result.number starts.
            record = RecordNumber(++pulled);
            return true;
        },
        [&](MergeResult& result) {
            EXPECT_EQ(result.number, merged.size() + 1);
            EXPECT_EQ(result.hr, S_OK);
            EXPECT_TRUE(result.beganOutput);
            // The record being delivered is not in merged yet, so it counts towards the window: at
            // the first delivery merged.size() is 0 and at most 3 records may have been pulled.
            EXPECT_LE(pulled.load() - merged.size(), 3u) << "at most the window is pulled ahead";
            tessmark::CallRecorder recorded;
            // Only text calls are replayed, which loses nothing here because the template has no
            // paragraph break. A call without text is passed on as a null pointer.
            for (const tessmark::SinkCall& call : result.calls)
                if (call.kind == tessmark::SinkCall::Kind::Text)
                    recorded.AppendText(call.text ? call.text->c_str() : nullptr, nullptr);
            merged.push_back(recorded.PlainText());
            return true;
        });
    EXPECT_EQ(outcome.hr, S_OK);
    // Fatal, because the loop below indexes merged up to kRecords - 1.
    ASSERT_EQ(outcome.delivered, kRecords);
    for (std::size_t n = 1; n <= kRecords; ++n)
        EXPECT_EQ(merged[n - 1], RenderAlone(module, RecordNumber(n), "<s>shared</s>"))
            << "record " << n;
}

TEST_P(MergeTest, TheCallbackStopsTheMerge) {
    std::atomic<std::size_t> pulled{0};
    std::size_t delivered = 0;
    const auto outcome = tessmark::Merge(
        module, Options(),
        [&](MergeRecord& record) {
            record = RecordNumber(++pulled);
            return true; // endless
        },
        [&](MergeResult&) { return ++delivered < 7; });
    EXPECT_EQ(outcome.delivered, 7u);
    // The source never ends, so only the callback can have stopped the merge. At most ten records
    // are pulled: the seven delivered and a window of three beyond them.
    EXPECT_LE(pulled.load(), 7u + 3u);
}

TEST_P(MergeTest, ASourcesFailureComesAfterTheRecordsBeforeIt) {
    std::size_t pulled = 0;
    std::vector<std::size_t> numbers;
    EXPECT_THROW(tessmark::Merge(
                     module, Options(),
                     [&](MergeRecord& record) {
                         // Ten records have been handed over when the eleventh call throws, and
                         // all ten must be delivered before Merge lets the exception out.
                         if (pulled == 10)
                             throw std::runtime_error("records file broken");
                         record = RecordNumber(++pulled);
                         return true;
                     },
                     [&](MergeResult& result) {
                         numbers.push_back(result.number);
                         return true;
                     }),
                 std::runtime_error);
    ASSERT_EQ(numbers.size(), 10u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], i + 1);
}

TEST_P(MergeTest, HostDataComesBackWithItsRecord) {
    std::size_t pulled = 0;
    tessmark::MergeOptions options = Options();
    // The cast must name the type that the source stores with make_shared below, since hostData
    // itself does not carry it. The note then holds the number the source gave, to be compared
    // with the number Merge gave.
    options.inspect = [](MergeResult& result) {
        result.notes.push_back(
            std::to_string(*static_cast<std::size_t*>(result.record.hostData.get())));
    };
    std::size_t checked = 0;
    tessmark::Merge(
        module, options,
        [&](MergeRecord& record) {
            if (pulled == 20)
                return false;
            record = RecordNumber(++pulled);
            record.hostData = std::make_shared<std::size_t>(pulled);
            return true;
        },
        [&](MergeResult& result) {
            // Comparing the whole vector also shows that inspect ran exactly once for the record.
            EXPECT_EQ(result.notes, std::vector<std::string>{std::to_string(result.number)});
            ++checked;
            return true;
        });
    EXPECT_EQ(checked, 20u);
}

TEST_P(MergeTest, APrepareStepsFailureComesAfterTheRecordsBeforeIt) {
    // The source gives only numbers; the prepare step, on the rendering
    // threads, makes each record's streams, and cannot for record 13.
    std::size_t pulled = 0;
    tessmark::MergeOptions options = Options();
    options.prepare = [](MergeRecord& record) {
        const std::size_t n = *static_cast<std::size_t*>(record.hostData.get());
        if (n == 13)
            throw std::runtime_error("record 13 is not well-formed");
        record.streams = RecordNumber(n).streams;
    };
    std::vector<std::size_t> numbers;
    try {
        tessmark::Merge(
            module, options,
            [&](MergeRecord& record) {
                // The limit lies well past 13, so the failure comes while the source still has
                // records to give.
                if (pulled == 40)
                    return false;
                record.hostData = std::make_shared<std::size_t>(++pulled);
                return true;
            },
            [&](MergeResult& result) {
                // The failure of record 13 must arrive as an exception and not as a delivered
                // result with a failing code.
                EXPECT_EQ(result.hr, S_OK);
                numbers.push_back(result.number);
                return true;
            });
        // If Merge returned normally, the catch block and its check would be skipped, so that case
        // has to fail here.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "record 13 is not well-formed");
    }
    ASSERT_EQ(numbers.size(), 12u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], i + 1);
}

// A host's sink that keeps each record's plain text in its result's notes.
class PlainTextSink final : public tessmark::MergeSink {
public:
    HRESULT BeginOutput() override { return S_OK; }
    HRESULT AppendText(const char16_t* text, const char16_t*) override {
        if (text)
            text_ += text;
        return S_OK;
    }
    HRESULT AppendParagraph(const char16_t*) override {
        text_ += u'\n';
        return S_OK;
    }
    // One sink serves many records in turn, so the text of the record before must be dropped here
    // or it would run into the next.
    void StartRecord(MergeResult&) override { text_.clear(); }
    void FinishRecord(MergeResult& result) override {
        // The notes are the way out for the text, as the result's own list of calls stays empty
        // with a host's sink.
        result.notes.push_back(tessmark::ToUtf8(text_));
    }

private:
    std::u16string text_;
};

TEST_P(MergeTest, AHostsOwnSinkGetsEachRecordAndNoCallsAreKept) {
    constexpr std::size_t kRecords = 30;
    std::size_t pulled = 0;
    tessmark::MergeOptions options = Options();
    // Atomic, so the count holds even if the factory is called from several threads at once.
    std::atomic<int> sinks{0};
    options.sinks = [&sinks] {
        ++sinks;
        return std::make_unique<PlainTextSink>();
    };
    std::size_t delivered = 0;
    const auto outcome = tessmark::Merge(
        module, options,
        [&](MergeRecord& record) {
            if (pulled == kRecords)
                return false;
            record = RecordNumber(++pulled);
            return true;
        },
        [&](MergeResult& result) {
            EXPECT_TRUE(result.beganOutput);
            EXPECT_TRUE(result.calls.empty());
            EXPECT_EQ(result.notes, std::vector<std::string>{tessmark::ToUtf8(RenderAlone(
                                        module, RecordNumber(result.number), "<s>shared</s>"))})
                << "record " << result.number;
            ++delivered;
            return true;
        });
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(delivered, kRecords);
    // An upper limit only: fewer sinks than threads is also accepted.
    EXPECT_LE(sinks.load(), static_cast<int>(std::max(1u, GetParam()))) << "one per thread";
}

TEST_P(MergeTest, ASourceThatWaitsForEachResultIsNotKeptWaiting) {
    // A host that answers requests one at a time: the next record comes only
    // once the one before it was delivered, so nothing may wait for records
    // the source has not given yet.
    constexpr std::size_t kRecords = 25;
    std::mutex lock;
    std::condition_variable delivery;
    std::size_t pulled = 0;
    std::size_t delivered = 0;
    tessmark::MergeOptions options = Options();
    // Larger than the 25 records, so the window never fills. A merge that waited for a full window
    // before delivering would hang here.
    options.window = 64;
    const auto outcome = tessmark::Merge(
        module, options,
        [&](MergeRecord& record) {
            std::unique_lock guard(lock);
            // Passes at once on the first call, when both counts are 0. After record 1 is pulled
            // they are 1 and 0, so the next call blocks until that record has been delivered.
            delivery.wait(guard, [&] { return delivered == pulled; });
            if (pulled == kRecords)
                return false;
            record = RecordNumber(++pulled);
            return true;
        },
        [&](MergeResult& result) {
            {
                // The inner block releases the lock before notify_all, so the woken source can
                // take it straight away.
                const std::lock_guard guard(lock);
                EXPECT_EQ(result.number, delivered + 1);
                ++delivered;
            }
            delivery.notify_all();
            return true;
        });
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.delivered, kRecords);
}

TEST_P(MergeTest, ACallbacksFailureEndsTheMergeWithItsException) {
    std::atomic<std::size_t> pulled{0};
    std::size_t delivered = 0;
    try {
        tessmark::Merge(
            module, Options(),
            [&](MergeRecord& record) {
                record = RecordNumber(++pulled);
                return true; // endless
            },
            [&](MergeResult&) {
                // The count goes up before the throw, so it stays at 5 only if no further result
                // is delivered after the exception.
                if (++delivered == 5)
                    throw std::runtime_error("host gave up");
                return true;
            });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "host gave up");
    }
    EXPECT_EQ(delivered, 5u);
    EXPECT_LE(pulled.load(), 5u + 3u);
}

// Eight threads against the usual window of three means more threads than records that may be in
// hand.
INSTANTIATE_TEST_SUITE_P(Threads, MergeTest, ::testing::Values(1u, 2u, 8u));

} // namespace
