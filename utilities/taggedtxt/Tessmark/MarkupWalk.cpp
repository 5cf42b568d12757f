// The mark-up check, the resolution of tagged text: a kept plan run step by
// step, or the parsed mark-up compiled as it is rendered.
#include "Tessmark.h"

#include "diagnostics/ErrorLog.h"

#include <string>

namespace tessmark {

using diagnostics::Report;
using xmldom::XmlNode;

namespace {

// Whether the terminated `text` is `known`, read in one pass: it stops at the
// first difference, and `known` holds no NUL, so it never reads past the end
// of a shorter text. Every call of a merge compares its whole template here,
// so the units go four to a turn of the loop, each still read only after the
// one before it matched.
bool IsSameText(const std::u16string& known, const char16_t* text) noexcept {
    const std::size_t n = known.size();
    const char16_t* const expected = known.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        if (text[i] != expected[i] || text[i + 1] != expected[i + 1] ||
            text[i + 2] != expected[i + 2] || text[i + 3] != expected[i + 3])
            return false;
    }
    for (; i < n; ++i) {
        if (text[i] != expected[i])
            return false;
    }
    return text[n] == u'\0';
}

} // namespace

bool Resolution::Spend(std::size_t units) noexcept {
    if (overLimit || units > kOutputLimit - written) {
        overLimit = true;
        return false;
    }
    written += units;
    return true;
}

HRESULT Resolution::AppendText(const char16_t* text, const char16_t* style) {
    if (!Spend(text ? std::char_traits<char16_t>::length(text) : 0))
        return E_OUTOFMEMORY;
    return sink.AppendText(text, style);
}

HRESULT Resolution::AppendText(const std::u16string& text, const char16_t* style) {
    if (!Spend(text.size()))
        return E_OUTOFMEMORY;
    return sink.AppendText(text.c_str(), style);
}

HRESULT Resolution::AppendParagraph(const char16_t* style) {
    if (!Spend(1))
        return E_OUTOFMEMORY;
    return sink.AppendParagraph(style);
}

HRESULT TaggedTextComponent::CreateMarkupDocument(bool setSelection) {
    ComPtr<xmldom::XmlDocument> document;
    if (const HRESULT hr = xmldom::CreateXmlDocument(document); hr < 0)
        return Report(hr);
    markupDoc = std::move(document);
    if (setSelection) {
        if (const HRESULT hr = SetXPathSelection(markupDoc); hr < 0)
            return Report(hr);
    }
    return S_OK;
}

HRESULT TaggedTextComponent::CheckMarkup(const char16_t* text) {
    // Exact, case-sensitive code units; a shorter text stops at its NUL.
    static constexpr char16_t kDeclaration[] = u"<?xml";
    for (std::size_t i = 0; i + 1 < std::size(kDeclaration); ++i) {
        if (text[i] != kDeclaration[i])
            return S_FALSE;
    }
    if (!markupDoc) {
        if (const HRESULT hr = CreateMarkupDocument(true); hr < 0)
            return hr;
    }
    markupDocText.reset();
    return markupDoc->loadXML(text) ? S_OK : S_FALSE;
}

HRESULT TaggedTextComponent::ResolveMarkup(const char16_t* markup, TextSink* sink, bool captions) {
    // The plan of the same text runs without the document; held for the call,
    // as a callback may resolve other mark-up on this component.
    if (markupPlan && IsSameText(markupPlan->markup, markup)) {
        const std::shared_ptr<const MarkupPlan> plan = markupPlan;
        if (!sink)
            return Report(E_FAIL);
        (void)sink->BeginOutput();
        Resolution call{*sink, captions, docPath, std::nullopt, {}, {}};
        const HRESULT hr = RunPlan(call, *plan);
        return call.overLimit ? Report(E_OUTOFMEMORY) : hr;
    }
    markupPlan.reset();

    if (!markupDoc) {
        if (const HRESULT hr = CreateMarkupDocument(false); hr < 0)
            return hr;
    }
    // A document never changes once parsed, so the mark-up of the last
    // resolution, when it comes again, is compiled as it stands.
    if (!markupDocText || !IsSameText(*markupDocText, markup)) {
        markupDocText.reset();
        // Mark-up that does not parse produces no output at all.
        if (!markupDoc->loadXML(markup))
            return S_OK;
        markupDocText.emplace(markup);
    }
    if (sink)
        (void)sink->BeginOutput();
    if (!sink)
        return Report(E_FAIL);
    Resolution call{*sink, captions, docPath, std::nullopt, {}, {}};
    const HRESULT hr = CompileAndRun(call, *markupDocText);
    return call.overLimit ? Report(E_OUTOFMEMORY) : hr;
}

HRESULT TaggedTextComponent::RunPlan(Resolution& call, const MarkupPlan& plan) {
    HRESULT rootResult = S_OK;
    const std::vector<PlanStep>& steps = plan.steps;
    for (std::size_t i = 0; i < steps.size() && !call.overLimit;) {
        bool descend = true;
        const HRESULT result = RunStep(call, steps[i], descend);
        if (i == 0)
            rootResult = result; // the call's result is its root's
        i = descend ? i + 1 : steps[i].subtreeEnd;
    }
    return rootResult;
}

HRESULT TaggedTextComponent::CompileAndRun(Resolution& call, const std::u16string& markup) {
    // The tree is held for the call: a callback may reload the document.
    const xmldom::XmlTree tree = markupDoc->tree();
    const XmlNode root = tree.documentElement();
    if (!root)
        return Report(E_FAIL);
    // With the adapter's test hook set, its answers may change from call to
    // call, so nothing compiled from them is kept.
    const bool keep = markup.size() <= MarkupPlan::kMaxMarkupUnits && !xmldom::FaultHookIsSet();
    auto plan = keep ? std::make_shared<MarkupPlan>() : nullptr;
    if (plan)
        plan->markup = markup;
    HRESULT rootResult = S_OK;
    bool atRoot = true;
    MarkupCompiler compiler(
        [&](const PlanStep& step) {
            bool descend = true;
            const HRESULT result = RunStep(call, step, descend);
            if (atRoot)
                rootResult = result;
            atRoot = false;
            if (call.overLimit)
                return NextStep::Stop;
            return descend ? NextStep::Children : NextStep::Siblings;
        },
        plan.get());
    if (compiler.CompileTree(root) && compiler.Complete())
        markupPlan = std::move(plan);
    return rootResult;
}

HRESULT TaggedTextComponent::RunStep(Resolution& call, const PlanStep& step, bool& descend) {
    HRESULT result = RenderStep(call, step);
    if (result < 0) {
        // A node that could not be rendered is written as its name.
        const char16_t* name = step.kind == PlanStep::Kind::Field
                                   ? kFieldNames[static_cast<std::size_t>(step.field)].data()
                                   : step.text.c_str();
        for (const char16_t* run : {u"<", name, u"/>"}) {
            result = call.AppendText(run, nullptr);
            if (result < 0) {
                descend = false;
                return Report(result);
            }
        }
    }
    return result;
}

} // namespace tessmark
