// The step groups of an expression written as calls of the counted steps.
//
// The text is read the way libxml2's compiler reads it, decision for
// decision (whether a name starts a location path or a function call, where
// blanks may stand, which characters end a path), so that every path and
// step found here is the one libxml2 compiles. Whatever reads otherwise, or
// only as one of libxml2's oddities, is left as written: the rewrite is then
// not made, and libxml2 evaluates the expression itself.
#include "xmldom/libxml2/XMLDomXPathSteps.h"

#include <cstddef>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

bool IsBlank(unsigned char c) {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Any byte of a multi-byte character counts as a letter: an expression that
// reached the rewrite compiled, so such a character stands in a name or a
// literal.
bool IsLetter(unsigned char c) {
    return IsAsciiLetter(c) || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_';
}

bool IsNodeType(std::string_view name) {
    return name == "node" || name == "text" || name == "comment" ||
           name == "processing-instruction";
}

enum class Axis {
    Ancestor,
    AncestorOrSelf,
    Attribute,
    Child,
    Descendant,
    DescendantOrSelf,
    Following,
    FollowingSibling,
    Namespace,
    Parent,
    Preceding,
    PrecedingSibling,
    Self,
};

std::optional<Axis> AxisNamed(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        Axis axis;
    } kAxes[] = {
        {"ancestor", Axis::Ancestor},
        {"ancestor-or-self", Axis::AncestorOrSelf},
        {"attribute", Axis::Attribute},
        {"child", Axis::Child},
        {"descendant", Axis::Descendant},
        {"descendant-or-self", Axis::DescendantOrSelf},
        {"following", Axis::Following},
        {"following-sibling", Axis::FollowingSibling},
        {"namespace", Axis::Namespace},
        {"parent", Axis::Parent},
        {"preceding", Axis::Preceding},
        {"preceding-sibling", Axis::PrecedingSibling},
        {"self", Axis::Self},
    };
    for (const auto& entry : kAxes) {
        if (entry.name == name)
            return entry.axis;
    }
    return std::nullopt;
}

// The axes on which libxml2 merges the nodes of each context node by
// comparing them with those merged before (on the others it appends them).
bool MergesByComparing(Axis axis) {
    switch (axis) {
    case Axis::Attribute:
    case Axis::Child:
    case Axis::Namespace:
    case Axis::Self:
        return false;
    default:
        return true;
    }
}

// The axes that from one node give one node at most.
bool GivesOneNodeAtMost(Axis axis) {
    return axis == Axis::Self || axis == Axis::Parent;
}

constexpr std::string_view kDescendantsOrSelf = "descendant-or-self::node()";

struct Step {
    Axis axis;
    bool slashBefore;
    bool writtenAsDoubleSlash; // the "//" at [begin, end) stands for the step
    std::size_t begin;
    std::size_t end;
};

// A path expression: its head (a filter expression, or nothing before the
// steps of a location path) and its steps, with the paths read inside it.
struct Path {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t headEnd = 0;
    bool headMayGiveMany = false; // a filter expression; else one node, the root or the context
    bool wholePredicate = false;  // the predicate's whole expression, read as a boolean
    std::vector<Step> steps;
    std::vector<std::size_t> children;
};

// Reads an expression as libxml2's compiler does (xmlXPathCompileExpr and
// the functions it calls, in the same order), recording its paths.
class PathReader {
public:
    explicit PathReader(std::string_view text) : text(text) {}

    bool Read() {
        if (!Expr())
            return false;
        return at == text.size();
    }

    const std::vector<Path>& Paths() const { return paths; }
    const std::vector<std::size_t>& TopPaths() const { return top; }
    bool NamesNamespaceAxis() const { return namespaceAxis; }

private:
    // libxml2 parses expressions nested deeper than this as an error; the
    // rewrite leaves them well before.
    static constexpr int kMaxDepth = 256;

    unsigned char Char(std::size_t i) const {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    }
    unsigned char Cur() const { return Char(at); }
    unsigned char Next(std::size_t n) const { return Char(at + n); }

    void SkipBlanks() {
        while (IsBlank(Cur()))
            ++at;
    }

    // Where what was read up to `at` ends, the blanks after it left out.
    std::size_t TrimmedEnd(std::size_t begin) const {
        std::size_t end = at;
        while (end > begin && IsBlank(Char(end - 1)))
            --end;
        return end;
    }

    bool Expr() {
        if (++depth > kMaxDepth)
            return false;
        bool read = OrExpr();
        --depth;
        return read;
    }

    bool OrExpr() {
        if (!AndExpr())
            return false;
        SkipBlanks();
        while (Cur() == 'o' && Next(1) == 'r') {
            at += 2;
            SkipBlanks();
            if (!AndExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool AndExpr() {
        if (!EqualityExpr())
            return false;
        SkipBlanks();
        while (Cur() == 'a' && Next(1) == 'n' && Next(2) == 'd') {
            at += 3;
            SkipBlanks();
            if (!EqualityExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool EqualityExpr() {
        if (!RelationalExpr())
            return false;
        SkipBlanks();
        while (Cur() == '=' || (Cur() == '!' && Next(1) == '=')) {
            at += Cur() == '=' ? 1 : 2;
            SkipBlanks();
            if (!RelationalExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool RelationalExpr() {
        if (!AdditiveExpr())
            return false;
        SkipBlanks();
        while (Cur() == '<' || Cur() == '>') {
            at += Next(1) == '=' ? 2 : 1;
            SkipBlanks();
            if (!AdditiveExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool AdditiveExpr() {
        if (!MultiplicativeExpr())
            return false;
        SkipBlanks();
        while (Cur() == '+' || Cur() == '-') {
            ++at;
            SkipBlanks();
            if (!MultiplicativeExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool MultiplicativeExpr() {
        if (!UnaryExpr())
            return false;
        SkipBlanks();
        while (Cur() == '*' || (Cur() == 'd' && Next(1) == 'i' && Next(2) == 'v') ||
               (Cur() == 'm' && Next(1) == 'o' && Next(2) == 'd')) {
            at += Cur() == '*' ? 1 : 3;
            SkipBlanks();
            if (!UnaryExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool UnaryExpr() {
        SkipBlanks();
        while (Cur() == '-') {
            ++at;
            SkipBlanks();
        }
        return UnionExpr();
    }

    bool UnionExpr() {
        if (!PathExpr())
            return false;
        SkipBlanks();
        while (Cur() == '|') {
            ++at;
            SkipBlanks();
            if (!PathExpr())
                return false;
            SkipBlanks();
        }
        return true;
    }

    // libxml2's look ahead (xmlXPathScanName): the name at `from`, colons
    // included, up to a blank, '>' or '/'; its length, 0 when none starts.
    std::size_t ScannedName(std::size_t from) const {
        unsigned char c = Char(from);
        if (!IsLetter(c) && c != '_' && c != ':')
            return 0;
        std::size_t end = from;
        while (IsNameChar(Char(end)) || Char(end) == ':')
            ++end;
        return end - from;
    }

    // Whether the path expression at `at` is a location path rather than a
    // filter expression, decided as libxml2 decides it.
    std::optional<bool> StartsLocationPath() const {
        const unsigned char c = Cur();
        if (c == '$' || c == '(' || IsDigit(c) || c == '\'' || c == '"' ||
            (c == '.' && IsDigit(Next(1))))
            return false;
        if (c == '*' || c == '/' || c == '@' || c == '.')
            return true;
        const std::size_t length = ScannedName(at);
        if (length == 0)
            return std::nullopt;
        const std::string_view name = text.substr(at, length);
        if (name.find("::") != std::string_view::npos)
            return true;
        for (std::size_t i = at + length; Char(i) != 0; ++i) {
            if (IsBlank(Char(i)))
                continue;
            if (Char(i) == '(')
                return IsNodeType(name);
            return true;
        }
        return true;
    }

    bool PathExpr() {
        SkipBlanks();
        const std::optional<bool> location = StartsLocationPath();
        if (!location)
            return false;
        const std::size_t index = paths.size();
        paths.emplace_back();
        paths[index].begin = at;
        (open.empty() ? top : paths[open.back()].children).push_back(index);
        open.push_back(index);
        const bool read = *location ? LocationPath(index) : FilteredPath(index);
        open.pop_back();
        if (!read)
            return false;
        paths[index].end = TrimmedEnd(paths[index].begin);
        SkipBlanks();
        return true;
    }

    // A filter expression, and the relative location path after it if any.
    bool FilteredPath(std::size_t index) {
        paths[index].headMayGiveMany = true;
        if (!FilterExpr())
            return false;
        paths[index].headEnd = TrimmedEnd(paths[index].begin);
        if (Cur() == '/' && Next(1) == '/') {
            AddDoubleSlash(index);
            SkipBlanks();
            if (Cur() == '/')
                return false; // "///": one of libxml2's oddities
            return RelativeLocationPath(index, true);
        }
        if (Cur() == '/') {
            ++at;
            SkipBlanks();
            return RelativeLocationPath(index, true);
        }
        return true;
    }

    bool LocationPath(std::size_t index) {
        SkipBlanks();
        paths[index].headEnd = at;
        if (Cur() != '/')
            return RelativeLocationPath(index, false);
        if (Next(1) == '/') {
            AddDoubleSlash(index);
            SkipBlanks();
            if (Cur() == '/')
                return false;
            return RelativeLocationPath(index, true);
        }
        ++at;
        SkipBlanks();
        const unsigned char c = Cur();
        if (IsAsciiLetter(c) || c == '_' || c == '.' || c == '@' || c == '*')
            return RelativeLocationPath(index, true);
        // The root alone; libxml2 would read a '/' after it as more of the
        // same path.
        return c != '/';
    }

    void AddDoubleSlash(std::size_t index) {
        paths[index].steps.push_back({Axis::DescendantOrSelf, true, true, at, at + 2});
        at += 2;
    }

    bool RelativeLocationPath(std::size_t index, bool slashBefore) {
        SkipBlanks();
        if (!StepOf(index, slashBefore))
            return false;
        SkipBlanks();
        while (Cur() == '/') {
            if (Next(1) == '/')
                AddDoubleSlash(index);
            else
                ++at;
            SkipBlanks();
            if (!StepOf(index, true))
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool StepOf(std::size_t index, bool slashBefore) {
        SkipBlanks();
        const std::size_t begin = at;
        Axis axis = Axis::Child;
        if (Cur() == '.' && Next(1) == '.') {
            at += 2;
            axis = Axis::Parent;
        } else if (Cur() == '.') {
            ++at;
            axis = Axis::Self;
        } else {
            std::string_view name;
            if (Cur() != '*') {
                name = NCName();
                if (!name.empty()) {
                    if (std::optional<Axis> named = AxisNamed(name)) {
                        SkipBlanks();
                        if (Cur() == ':' && Next(1) == ':') {
                            at += 2;
                            axis = *named;
                            name = {};
                        }
                    }
                } else if (Cur() == '@') {
                    ++at;
                    axis = Axis::Attribute;
                }
            }
            if (!NodeTest(name))
                return false;
            SkipBlanks();
            while (Cur() == '[') {
                if (!Predicate())
                    return false;
            }
        }
        if (axis == Axis::Namespace)
            namespaceAxis = true;
        paths[index].steps.push_back({axis, slashBefore, false, begin, TrimmedEnd(begin)});
        return true;
    }

    // The node test, after `name` when the step began with one.
    bool NodeTest(std::string_view name) {
        SkipBlanks();
        if (name.empty() && Cur() == '*') {
            ++at;
            return true;
        }
        if (name.empty()) {
            name = NCName();
            if (name.empty())
                return false;
        }
        const bool blanks = IsBlank(Cur());
        SkipBlanks();
        if (Cur() == '(') {
            ++at;
            if (!IsNodeType(name))
                return false;
            SkipBlanks();
            if (name == "processing-instruction" && Cur() != ')') {
                if (!Literal())
                    return false;
                SkipBlanks();
            }
            if (Cur() != ')')
                return false;
            ++at;
            return true;
        }
        if (!blanks && Cur() == ':') {
            ++at;
            if (Cur() == '*') {
                ++at;
                return true;
            }
            return !NCName().empty();
        }
        return true;
    }

    bool Predicate() {
        SkipBlanks();
        if (Cur() != '[')
            return false;
        ++at;
        SkipBlanks();
        const std::size_t begin = at;
        const std::size_t firstPath = paths.size();
        if (!Expr() || Cur() != ']')
            return false;
        const std::size_t end = TrimmedEnd(begin);
        for (std::size_t i = firstPath; i < paths.size(); ++i) {
            if (paths[i].begin == begin && paths[i].end == end)
                paths[i].wholePredicate = true;
        }
        ++at;
        SkipBlanks();
        return true;
    }

    bool FilterExpr() {
        if (!PrimaryExpr())
            return false;
        SkipBlanks();
        while (Cur() == '[') {
            if (!Predicate())
                return false;
            SkipBlanks();
        }
        return true;
    }

    bool PrimaryExpr() {
        SkipBlanks();
        const unsigned char c = Cur();
        bool read = false;
        if (c == '$') {
            ++at;
            read = QName();
        } else if (c == '(') {
            ++at;
            SkipBlanks();
            read = Expr() && Cur() == ')';
            if (read)
                ++at;
        } else if (IsDigit(c) || (c == '.' && IsDigit(Next(1)))) {
            read = Number();
        } else if (c == '\'' || c == '"') {
            read = Literal();
        } else {
            read = FunctionCall();
        }
        SkipBlanks();
        return read;
    }

    bool FunctionCall() {
        if (!QName())
            return false;
        SkipBlanks();
        if (Cur() != '(')
            return false;
        ++at;
        SkipBlanks();
        if (Cur() != ')') {
            while (true) {
                if (!Expr())
                    return false;
                if (Cur() == ')')
                    break;
                if (Cur() != ',')
                    return false;
                ++at;
                SkipBlanks();
            }
        }
        ++at;
        return true;
    }

    std::string_view NCName() {
        const std::size_t begin = at;
        if (!IsLetter(Cur()) && Cur() != '_')
            return {};
        while (IsNameChar(Cur()))
            ++at;
        return text.substr(begin, at - begin);
    }

    bool QName() {
        if (NCName().empty())
            return false;
        if (Cur() == ':') {
            ++at;
            return !NCName().empty();
        }
        return true;
    }

    bool Literal() {
        const unsigned char quote = Cur();
        if (quote != '\'' && quote != '"')
            return false;
        const std::size_t close = text.find(static_cast<char>(quote), at + 1);
        if (close == std::string_view::npos)
            return false;
        at = close + 1;
        return true;
    }

    bool Number() {
        bool digits = false;
        while (IsDigit(Cur())) {
            ++at;
            digits = true;
        }
        if (Cur() == '.') {
            ++at;
            if (!IsDigit(Cur()) && !digits)
                return false;
            while (IsDigit(Cur()))
                ++at;
        }
        if (Cur() == 'e' || Cur() == 'E') {
            ++at;
            if (Cur() == '-' || Cur() == '+')
                ++at;
            while (IsDigit(Cur()))
                ++at;
        }
        return true;
    }

    std::string_view text;
    std::size_t at = 0;
    int depth = 0;
    bool namespaceAxis = false;
    std::vector<Path> paths;
    std::vector<std::size_t> top;
    std::vector<std::size_t> open;
};

// Writes the expression again with its step groups as calls.
class StepsWriter {
public:
    StepsWriter(std::string_view text, const std::vector<Path>& paths, std::string_view function,
                std::string_view anyFunction)
        : text(text), paths(paths), function(function), anyFunction(anyFunction) {}

    std::string Write(const std::vector<std::size_t>& top) { return Span(0, text.size(), top); }

    bool Rewrote() const { return !groups.empty(); }
    std::vector<std::string> TakeGroups() { return std::move(groups); }

private:
    // The text of [begin, end), each path that lies in it written anew.
    std::string Span(std::size_t begin, std::size_t end, const std::vector<std::size_t>& inside) {
        std::string out;
        std::size_t copied = begin;
        for (std::size_t index : inside) {
            const Path& path = paths[index];
            if (path.begin < copied || path.end > end)
                continue;
            out.append(text.substr(copied, path.begin - copied));
            out += Written(path);
            copied = path.end;
        }
        out.append(text.substr(copied, end - copied));
        return out;
    }

    std::string StepText(const Path& path, const Step& step, bool withSlash) {
        std::string out = withSlash && step.slashBefore ? "/" : "";
        if (step.writtenAsDoubleSlash)
            out += kDescendantsOrSelf;
        else
            out += Span(step.begin, step.end, path.children);
        return out;
    }

    // The first step that libxml2 would evaluate from many context nodes
    // and merge by comparing; none when there is none.
    static std::optional<std::size_t> FirstMergedStep(const Path& path) {
        bool many = path.headMayGiveMany;
        for (std::size_t i = 0; i < path.steps.size(); ++i) {
            const Axis axis = path.steps[i].axis;
            if (many && MergesByComparing(axis))
                return i;
            many = many || !GivesOneNodeAtMost(axis);
        }
        return std::nullopt;
    }

    // The path up to its step `first`, as written; a "//" that ends it,
    // which cannot end a path, written out.
    std::string Prefix(const Path& path, std::size_t first) {
        if (first == 0)
            return Span(path.begin, path.headEnd, path.children);
        const Step& last = path.steps[first - 1];
        if (!last.writtenAsDoubleSlash)
            return Span(path.begin, last.end, path.children);
        return Span(path.begin, last.begin, path.children) + "/" + std::string(kDescendantsOrSelf);
    }

    std::string Written(const Path& path) {
        const std::optional<std::size_t> first = FirstMergedStep(path);
        if (!first)
            return Span(path.begin, path.end, path.children);
        std::string out(path.wholePredicate ? anyFunction : function);
        out += '(';
        out += Prefix(path, *first);
        // A group runs from a merged step to the next one; the steps
        // between append what they give.
        std::size_t i = *first;
        while (i < path.steps.size()) {
            std::string group = StepText(path, path.steps[i], false);
            for (++i; i < path.steps.size() && !MergesByComparing(path.steps[i].axis); ++i)
                group += StepText(path, path.steps[i], true);
            groups.push_back(std::move(group));
            out += ", " + std::to_string(groups.size() - 1);
        }
        out += ')';
        return out;
    }

    std::string_view text;
    const std::vector<Path>& paths;
    std::string_view function;
    std::string_view anyFunction;
    std::vector<std::string> groups;
};

} // namespace

std::optional<StepsRewrite> StepsAsCalls(std::string_view expression, std::string_view function,
                                         std::string_view anyFunction) {
    PathReader reader(expression);
    if (!reader.Read() || reader.NamesNamespaceAxis())
        return std::nullopt;
    StepsWriter writer(expression, reader.Paths(), function, anyFunction);
    StepsRewrite rewrite;
    rewrite.expression = writer.Write(reader.TopPaths());
    if (!writer.Rewrote())
        return std::nullopt;
    rewrite.groups = writer.TakeGroups();
    return rewrite;
}

} // namespace xmldom::detail
