// The public host kit (TessmarkHost.h), built as C++17.
#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Exercises the host kit at two levels: the text conversions, blob builder, provider and recorder
// are called directly, while loading, component creation and rendering go through the exports of a
// real shared object. FAKE_MODULE, NO_EXPORTS_MODULE and TESSMARK_MODULE are not defined here and
// must expand to module paths. The component tests keep one order: load, check IsLoaded, create a
// component, set the provider if a fetch follows, then resolve into a sink. The function declared
// here lives in another translation unit that includes the same header, so linking also shows that
// the kit can be included twice in one program.
HRESULT RenderWithStandaloneKit(const char* modulePath, const char* markup);

namespace {

using tessmark::MemoryProvider;

TEST(HostKitUtf16, DecodesUtf8AndReplacesEachIllFormedSubsequence) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The number of U+FFFD depends on how far a sequence could still become valid. E2 82 is a
    // proper start of a three-byte character, so when the input ends there both bytes give one
    // replacement; in ED A0 80 the A0 may not follow ED, so the three bytes give three. The NUL
    // case passes explicit lengths because a plain literal would end at the zero byte.
    const Case cases[] = {
        {"ascii", "Tessmark", u"Tessmark"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         u"\u00E9\u20AC\U0001F600"},
        {"NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"invalid lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "x\xE2\x82", u"x\uFFFD"},
        {"truncated before ASCII",
         "\xF0\x9F\x98"
         "A",
         u"\uFFFD"
         "A"},
        {"largest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tessmark::ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(HostKitUtf8, EncodesUtf16AndReplacesUnpairedSurrogates) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    // In D83D D83D DE00 the first high surrogate is followed by another high one, so it is
    // replaced alone (EF BF BD), and the second still pairs with DE00 to give U+1F600. A decoder
    // that skipped two units after an error would lose that pair.
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"plain text, 1 <&>", "plain text, 1 <&>"},
        {"ascii then bmp", u"caf\u00E9 au lait", "caf\xC3\xA9 au lait"},
        {"bmp", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high at end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"lone low", u"\xDE00z", "\xEF\xBF\xBDz"},
        {"high before non-low", u"\xD83Dx", "\xEF\xBF\xBDx"},
        {"two highs then low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tessmark::ToUtf8(c.utf16), c.utf8) << c.name;
    // Null must convert to an empty string: CountingSink passes its text and style to ToUtf8
    // unchecked, and a module may send null for either.
    EXPECT_EQ(tessmark::ToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(tessmark::ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
}

TEST(HostKitBlob, RecordsAreLengthPrefixedLittleEndianAndNulTerminated) {
    // The prefix counts the record's bytes plus its closing NUL: "<a/>" gives 5, the empty record
    // 1, and 300 bytes give 301, which is 0x012D and is stored as 2D 01 00 00.
    const std::string blob = tessmark::BuildBlob({"<a/>", "", std::string(300, 'x')});
    // The length 9 is 4 prefix bytes, 4 text bytes and the NUL. Without it the string would end at
    // the first zero byte of the prefix.
    std::string expected("\x05\x00\x00\x00<a/>\x00", 9);
    expected += std::string("\x01\x00\x00\x00\x00", 5);
    expected += std::string("\x2D\x01\x00\x00", 4) + std::string(300, 'x') + std::string(1, '\0');
    EXPECT_EQ(blob, expected);
    EXPECT_EQ(tessmark::BuildBlob({}), "");
}

class MemoryProviderTest : public ::testing::Test {
protected:
    // One fetch as the module makes it: size query, then a fill into size + 1 bytes.
    HRESULT Fetch(const char16_t* key, std::string& data) {
        std::int32_t size = 0;
        HRESULT hr = provider.GetSourceData(u"TaggedTxtData", key, &size, nullptr);
        if (Failed(hr))
            return hr;
        // The filler '#' makes the check of the last byte meaningful: a zero there can only have
        // been written by the provider.
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
        char* pointer = buffer.data();
        hr = provider.GetSourceData(u"TaggedTxtData", key, &size, &pointer);
        // The provider has to fill the caller's buffer and leave the pointer alone; the fake
        // module reads the data only if the pointer still equals its own buffer.
        EXPECT_EQ(pointer, buffer.data());
        EXPECT_EQ(buffer.back(), '\0') << "a NUL follows the blob";
        // The length must be given, since the blob holds zero bytes in its prefixes and after its
        // records.
        data.assign(buffer.data(), static_cast<std::size_t>(size));
        return hr;
    }

    MemoryProvider provider;
};

TEST_F(MemoryProviderTest, ServesEachKeysBlobThroughTheTwoCallProtocol) {
    ASSERT_EQ(provider.ServeRecords(u"customer", {"<c/>"}), S_OK);
    ASSERT_EQ(provider.Serve(u"orders", tessmark::BuildBlob({"<o>1</o>", "<o>2</o>"})), S_OK);
    std::string data;
    EXPECT_EQ(Fetch(u"customer", data), S_OK);
    EXPECT_EQ(data, tessmark::BuildBlob({"<c/>"}));
    EXPECT_EQ(Fetch(u"orders", data), S_OK);
    EXPECT_EQ(data, tessmark::BuildBlob({"<o>1</o>", "<o>2</o>"}));
}

TEST_F(MemoryProviderTest, CountsTheFillsItAnswered) {
    provider.ServeRecords(u"k", {"<document/>"});
    std::string data;
    EXPECT_EQ(provider.Fills(), 0u);
    ASSERT_EQ(Fetch(u"k", data), S_OK);
    ASSERT_EQ(Fetch(u"k", data), S_OK);
    // A fetch makes two calls, but the size query does not count, so two fetches give 2 and not 4.
    EXPECT_EQ(provider.Fills(), 2u);
    std::vector<char> buffer(2, '#');
    char* pointer = buffer.data();
    std::int32_t size = 1;
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", &size, &pointer), E_INVALIDARG);
    EXPECT_EQ(provider.Fills(), 2u) << "a refused fill is not counted";
}

TEST_F(MemoryProviderTest, AnUnknownKeyReportsNoData) {
    provider.ServeRecords(u"Customer", {"<c/>"});
    // Starting at 7 shows that the provider itself writes the 0; an unknown key is a success with
    // no data, not an error.
    std::int32_t size = 7;
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"customer", &size, nullptr), S_OK);
    EXPECT_EQ(size, 0) << "keys compare exactly";
    provider.Remove(u"Customer");
    EXPECT_EQ(provider.Find(u"Customer"), nullptr);
}

TEST_F(MemoryProviderTest, RefusesABufferTooSmallForTheBlobAndWritesNothing) {
    provider.ServeRecords(u"k", {"<document/>"});
    std::vector<char> buffer(4, '#');
    char* pointer = buffer.data();
    // A refusal must leave both the buffer and the size as they were, which the '#' bytes and the
    // unchanged 3 show.
    std::int32_t size = 3;
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", &size, &pointer), E_INVALIDARG);
    EXPECT_EQ(std::string(buffer.data(), 4), "####");
    EXPECT_EQ(size, 3);
    // A negative size has its own check because, converted to unsigned, it would look large enough
    // for the blob.
    size = -1;
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", &size, &pointer), E_INVALIDARG);
}

TEST_F(MemoryProviderTest, RefusesNullArguments) {
    std::int32_t size = 0;
    char* nullBuffer = nullptr;
    EXPECT_EQ(provider.GetSourceData(nullptr, u"k", &size, nullptr), E_INVALIDARG);
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", nullptr, &size, nullptr), E_INVALIDARG);
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", nullptr, nullptr), E_INVALIDARG);
    // A null last argument asks for the size, but a pointer to a null buffer asks for a fill with
    // nowhere to write, and is refused.
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", &size, &nullBuffer), E_INVALIDARG);
    EXPECT_EQ(provider.Reserved(), E_NOTIMPL);
}

TEST_F(MemoryProviderTest, AnEmptyRecordListServesAnEmptyBlob) {
    EXPECT_EQ(provider.ServeRecords(u"k", {}), S_OK);
    // The answer is the same S_OK and 0 that an unknown key gets, so a size query does not tell
    // the two apart.
    std::int32_t size = 5;
    EXPECT_EQ(provider.GetSourceData(u"TaggedTxtData", u"k", &size, nullptr), S_OK);
    EXPECT_EQ(size, 0);
    provider.Clear();
    EXPECT_EQ(provider.Find(u"k"), nullptr);
}

// Flattens the calls into strings that can be compared as one list. Null and empty text come out
// alike here, so a test that must tell them apart uses CallRecorder.
class CountingSink final : public tessmark::SinkBase {
public:
    HRESULT BeginOutput() override {
        calls.push_back("begin");
        return S_OK;
    }
    HRESULT AppendText(const char16_t* text, const char16_t* style) override {
        calls.push_back("text:" + tessmark::ToUtf8(text) + "|" + tessmark::ToUtf8(style));
        return S_OK;
    }
    HRESULT AppendParagraph(const char16_t* style) override {
        calls.push_back("paragraph:" + tessmark::ToUtf8(style));
        return S_OK;
    }
    std::vector<std::string> calls;
};

TEST(HostKitHostOwned, AnswersIUnknownOnlyAndNeverCountsToZero) {
    CountingSink sink;
    void* unknown = nullptr;
    ASSERT_EQ(sink.QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(&sink));
    // The sink lives on the stack and must not be deleted by a count of zero. Two releases without
    // an AddRef both leave 1, which is why the next AddRef gives 2.
    EXPECT_EQ(sink.Release(), 1u) << "the owner's reference remains";
    EXPECT_EQ(sink.Release(), 1u);
    EXPECT_EQ(sink.AddRef(), 2u);
    EXPECT_EQ(sink.Release(), 1u);

    // Starts non-null so that the reset to null on a refused interface can be seen.
    void* other = &sink;
    EXPECT_EQ(sink.QueryInterface(IID_ITaggedText, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(sink.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(HostKitCallRecorder, KeepsEveryCallInOrderAndTellsNullFromEmpty) {
    using tessmark::SinkCall;
    tessmark::CallRecorder sink;
    EXPECT_FALSE(sink.BeganOutput());
    EXPECT_EQ(sink.BeginOutput(), S_OK);
    EXPECT_EQ(sink.AppendText(u"one", u"Style"), S_OK);
    EXPECT_EQ(sink.AppendText(u"", nullptr), S_OK);
    EXPECT_EQ(sink.AppendText(nullptr, u""), S_OK);
    EXPECT_EQ(sink.AppendParagraph(nullptr), S_OK);
    EXPECT_EQ(sink.AppendText(u"two", nullptr), S_OK);
    const std::vector<SinkCall> expected{
        {SinkCall::Kind::Begin, std::nullopt, std::nullopt},
        {SinkCall::Kind::Text, u"one", u"Style"},
        {SinkCall::Kind::Text, u"", std::nullopt},
        {SinkCall::Kind::Text, std::nullopt, u""},
        {SinkCall::Kind::Paragraph, std::nullopt, std::nullopt},
        {SinkCall::Kind::Text, u"two", std::nullopt},
    };
    EXPECT_TRUE(sink.Calls() == expected);
    // These two calls differ only in which argument is null and which is empty, so they would be
    // equal if the recorder merged the two.
    EXPECT_TRUE(sink.Calls()[2] != sink.Calls()[3]);
    EXPECT_TRUE(sink.BeganOutput());
    // The empty and the null text add nothing, and the paragraph becomes the newline between the
    // two words.
    EXPECT_EQ(sink.PlainText(), u"one\ntwo");
    sink.Clear();
    EXPECT_TRUE(sink.Calls().empty());
    EXPECT_FALSE(sink.BeganOutput());
}

TEST(HostKitCallRecorder, RecordsAResolutionThroughTheBinaryInterface) {
    tessmark::Module module(FAKE_MODULE);
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    auto [hr, component] = module.CreateComponent();
    ASSERT_EQ(hr, S_OK);
    tessmark::CallRecorder sink;
    // The mark-up is no special word of the fake module, so it comes back as text with the
    // document path as its style, and mode 1 adds the "caption" paragraph that ends the plain text
    // with a newline.
    EXPECT_EQ(component->ResolveTaggedText(u"C:\\a.doc", u"hello", 1, &sink), S_OK);
    EXPECT_EQ(sink.PlainText(), u"hello\n");
    ASSERT_EQ(sink.Calls().size(), 3u);
    EXPECT_EQ(sink.Calls()[1].style, std::u16string(u"C:\\a.doc"));
    EXPECT_EQ(sink.Calls()[2].style, std::u16string(u"caption"));
    // Needed before the next resolution: the Begin call already recorded would keep BeganOutput
    // true.
    sink.Clear();
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"unparsed", 0, &sink), S_OK);
    EXPECT_FALSE(sink.BeganOutput()) << "no output began: the mark-up did not parse";
}

TEST(HostKitModule, ServesTheExportsOfAModuleLinkedIntoTheHost) {
    const tessmark::Module loaded(FAKE_MODULE);
    ASSERT_TRUE(loaded.IsLoaded()) << loaded.Error();
    // The linked module borrows function pointers whose code belongs to `loaded`, so `loaded` must
    // stay loaded for as long as `linked` is used.
    tessmark::Module linked =
        tessmark::Module::Linked(loaded.FactoryFunction(), loaded.ClearCacheFunction());
    EXPECT_TRUE(linked.IsLoaded());
    EXPECT_EQ(linked.Path(), "");
    EXPECT_EQ(linked.FactoryFunction(), loaded.FactoryFunction());
    EXPECT_EQ(linked.ClearCacheFunction(), loaded.ClearCacheFunction());
    EXPECT_EQ(linked.CreateComponent().hr, S_OK);
    EXPECT_EQ(linked.ClearSourceDataCache(), S_OK);
    linked.Unload();
    EXPECT_FALSE(linked.IsLoaded());
    EXPECT_EQ(linked.CreateComponent().hr, E_UNEXPECTED);
    EXPECT_FALSE(tessmark::Module::Linked(nullptr, loaded.ClearCacheFunction()).IsLoaded());
}

TEST(HostKitModule, LoadsAModuleAndCreatesComponents) {
    tessmark::Module module(FAKE_MODULE);
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    EXPECT_EQ(module.Path(), FAKE_MODULE);
    EXPECT_EQ(module.Error(), "");
    // Declared after the module and so destroyed before it: releasing the component runs code that
    // lives in the module.
    auto [hr, component] = module.CreateComponent();
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(component);
    EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
    EXPECT_NE(module.FactoryFunction(), nullptr);
    EXPECT_NE(module.ClearCacheFunction(), nullptr);

    // The fake factory refuses a zero hostArg before it creates anything. The call without an
    // argument succeeded above, so the default must be non-zero.
    auto refused = module.CreateComponent(0);
    EXPECT_EQ(refused.hr, E_INVALIDARG) << "hostArg must be non-zero";
    EXPECT_FALSE(refused.component);
}

TEST(HostKitModule, ReportsDlerrorsTextWhenLoadingFails) {
    struct Case {
        const char* path;
        const char* errorPart;
    };
    // The first path fails when the library is opened, the second opens but lacks the factory
    // symbol. The message parts are those of glibc's dlerror.
    const Case cases[] = {
        {"/nonexistent/Tessmark.so", "cannot open shared object file"},
        {NO_EXPORTS_MODULE, "undefined symbol: ClassFactoryFunc"},
    };
    for (const Case& c : cases) {
        tessmark::Module module;
        EXPECT_FALSE(module.Load(c.path)) << c.path;
        EXPECT_FALSE(module.IsLoaded());
        EXPECT_NE(module.Error().find(c.errorPart), std::string::npos) << module.Error();
        EXPECT_EQ(module.CreateComponent().hr, E_UNEXPECTED);
        EXPECT_EQ(module.ClearSourceDataCache(), E_UNEXPECTED);
    }
}

TEST(HostKitModule, MovingHandsOverTheHandle) {
    tessmark::Module first(FAKE_MODULE);
    tessmark::Module second(std::move(first));
    EXPECT_FALSE(first.IsLoaded());
    ASSERT_TRUE(second.IsLoaded());
    tessmark::Module third;
    third = std::move(second);
    EXPECT_TRUE(third.IsLoaded());
    // Creating a component after two moves shows that the handle is still open and was not closed
    // by an object it had been moved out of.
    EXPECT_EQ(third.CreateComponent().hr, S_OK);
}

TEST(HostKitModule, LoadsTheRealModule) {
    tessmark::Module module(TESSMARK_MODULE);
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    auto [hr, component] = module.CreateComponent();
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(component);
}

TEST(HostKitEndToEnd, TheProviderServesAFetchMadeThroughTheBinaryInterface) {
    tessmark::Module module(FAKE_MODULE);
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    // The component keeps a bare pointer to the provider, so the provider is declared first and
    // outlives it.
    MemoryProvider provider;
    provider.ServeRecords(u"orders", {"<o>1</o>", "<o>\xC3\xA9</o>"});
    auto [hr, component] = module.CreateComponent();
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    CountingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"fetch:orders", 0, &sink), S_OK);
    // The size 27 is 4 + 8 + 1 = 13 bytes for the first record and 4 + 9 + 1 = 14 for the second,
    // whose accented letter takes two bytes. The closing NULs do not reach the text.
    const std::vector<std::string> expected{"begin", "text:size=27|size", "text:<o>1</o>|record",
                                            "text:<o>\xC3\xA9</o>|record"};
    EXPECT_EQ(sink.calls, expected);
}

TEST(HostKitStandalone, TheC17TranslationUnitDrivesAModule) {
    // S_OK also means that the mark-up survived the trip to UTF-16 and back and that output began,
    // since the function returns E_UNEXPECTED otherwise.
    EXPECT_EQ(RenderWithStandaloneKit(FAKE_MODULE, "caf\xC3\xA9"), S_OK);
    EXPECT_EQ(RenderWithStandaloneKit("/nonexistent.so", "x"), E_FAIL);
}

} // namespace
