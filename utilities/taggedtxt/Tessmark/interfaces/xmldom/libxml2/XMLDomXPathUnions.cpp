// Unions written as a call of the adapter's counted union: "a | b | c"
// becomes "F(a, b, c)" wherever it stands, in a predicate or a function's
// argument as at the top. libxml2 merges the operands of a union by comparing
// every node of one with every node of the other, which no step count covers;
// the counted union merges them in one pass and counts what it merges.
//
// The text is read as XPath 1.0 tokens: a union joins path expressions, and
// every other operator binds less tightly, so each operand runs from the
// operator, comma or bracket before it to the next one at its own depth.
#include "xmldom/libxml2/XMLDomXPathCounted.h"

#include "xmldom/libxml2/XMLDomTree.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

enum class Token {
    Open,     // ( [
    Close,    // ) ]
    Comma,    // ,
    Bar,      // |
    Operator, // every operator but | and the path's / and //
    Path,     // a part of a path expression: names, literals, numbers, / @ :: . ..
};

// One bracket's content: the union it is reading, if any.
struct Group {
    std::size_t operandStart = std::string::npos; // start of the operand being read
    std::size_t unionStart = std::string::npos;   // start of the union's first operand
    std::size_t operandEnd = 0;                   // end of the last token read
    std::vector<std::size_t> bars;                // the union's operators
};

struct Edit {
    std::size_t at;
    bool close; // ")" before any "F(" at the same place
    bool operator<(const Edit& other) const {
        return at != other.at ? at < other.at : close > other.close;
    }
};

class UnionRewriter {
public:
    explicit UnionRewriter(std::string_view text) : text(text) {}

    bool Read() {
        groups.emplace_back();
        std::size_t at = 0;
        while (at < text.size()) {
            const unsigned char c = Char(at);
            if (IsXmlSpace(c)) {
                ++at;
                continue;
            }
            const std::size_t start = at;
            Token token = Token::Path;
            bool operandFollows = true; // whether an operand may come next
            if (c == '"' || c == '\'') {
                const std::size_t close = text.find(static_cast<char>(c), at + 1);
                if (close == std::string_view::npos)
                    return false;
                at = close + 1;
                operandFollows = false;
            } else if (c == '(' || c == '[') {
                token = Token::Open;
                ++at;
            } else if (c == ')' || c == ']') {
                token = Token::Close;
                ++at;
                operandFollows = false;
            } else if (c == ',') {
                token = Token::Comma;
                ++at;
            } else if (c == '|') {
                token = Token::Bar;
                ++at;
            } else if (c == '/') {
                at += Char(at + 1) == '/' ? 2 : 1;
            } else if (c == '@') {
                ++at;
            } else if (c == ':' && Char(at + 1) == ':') {
                at += 2;
            } else if (c == '!' || c == '<' || c == '>') {
                token = Token::Operator;
                at += Char(at + 1) == '=' ? 2 : 1;
            } else if (c == '=' || c == '+' || c == '-') {
                token = Token::Operator;
                ++at;
            } else if (c == '*') {
                if (!operandExpected)
                    token = Token::Operator; // multiplication, else a name test
                operandFollows = !operandExpected;
                ++at;
            } else if (c == '$') {
                at = SkipQName(at + 1);
                operandFollows = false;
            } else if (IsDigit(c) || (c == '.' && IsDigit(Char(at + 1)))) {
                while (IsDigit(Char(at)) || Char(at) == '.')
                    ++at;
                operandFollows = false;
            } else if (c == '.') {
                at += Char(at + 1) == '.' ? 2 : 1;
                operandFollows = false;
            } else if (IsNameStart(c)) {
                at = SkipQName(at);
                const std::string_view name = text.substr(start, at - start);
                if (!operandExpected &&
                    (name == "and" || name == "or" || name == "div" || name == "mod"))
                    token = Token::Operator;
                else
                    operandFollows = false;
            } else {
                return false;
            }
            operandExpected = operandFollows;
            if (!Take(token, start, at))
                return false;
        }
        if (groups.size() != 1)
            return false;
        EndUnion(groups.back());
        return true;
    }

    bool HasUnions() const { return !opens.empty(); }

    std::string Rewritten(std::string_view function) const {
        std::vector<Edit> edits;
        for (std::size_t at : opens)
            edits.push_back({at, false});
        for (std::size_t at : closes)
            edits.push_back({at, true});
        std::sort(edits.begin(), edits.end());
        std::vector<std::size_t> bars = barsReplaced;
        std::sort(bars.begin(), bars.end());
        std::string out;
        out.reserve(text.size() + edits.size() * (function.size() + 2));
        auto edit = edits.begin();
        std::size_t next = 0;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            for (; edit != edits.end() && edit->at == at; ++edit) {
                if (edit->close)
                    out += ')';
                else
                    out.append(function).append("(");
            }
            if (at == text.size())
                break;
            if (next < bars.size() && bars[next] == at) {
                out += ',';
                ++next;
            } else {
                out += text[at];
            }
        }
        return out;
    }

private:
    unsigned char Char(std::size_t at) const {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    }

    // A name, a prefixed name, or a prefix and "*".
    std::size_t SkipQName(std::size_t at) const {
        while (IsNameChar(Char(at)))
            ++at;
        if (Char(at) == ':' && Char(at + 1) != ':') {
            if (Char(at + 1) == '*')
                return at + 2;
            ++at;
            while (IsNameChar(Char(at)))
                ++at;
        }
        return at;
    }

    bool Take(Token token, std::size_t start, std::size_t end) {
        Group& group = groups.back();
        switch (token) {
        case Token::Open:
            StartOperand(group, start);
            groups.emplace_back();
            return true;
        case Token::Close: {
            if (groups.size() < 2)
                return false;
            EndUnion(groups.back());
            groups.pop_back();
            groups.back().operandEnd = end;
            return true;
        }
        case Token::Path:
            StartOperand(group, start);
            group.operandEnd = end;
            return true;
        case Token::Bar:
            if (group.operandStart == std::string::npos)
                return false;
            group.bars.push_back(start);
            group.operandStart = std::string::npos;
            return true;
        case Token::Comma:
        case Token::Operator:
            EndUnion(group);
            return true;
        }
        return false;
    }

    static void StartOperand(Group& group, std::size_t start) {
        if (group.operandStart != std::string::npos)
            return;
        group.operandStart = start;
        if (group.bars.empty())
            group.unionStart = start;
    }

    void EndUnion(Group& group) {
        if (!group.bars.empty() && group.operandStart != std::string::npos) {
            opens.push_back(group.unionStart);
            closes.push_back(group.operandEnd);
            barsReplaced.insert(barsReplaced.end(), group.bars.begin(), group.bars.end());
        }
        group = Group();
    }

    std::string_view text;
    std::vector<Group> groups;
    bool operandExpected = true;
    std::vector<std::size_t> opens;
    std::vector<std::size_t> closes;
    std::vector<std::size_t> barsReplaced;
};

} // namespace

std::optional<std::string> UnionsAsCalls(std::string_view expression, std::string_view function) {
    UnionRewriter rewriter(expression);
    if (!rewriter.Read() || !rewriter.HasUnions())
        return std::nullopt;
    return rewriter.Rewritten(function);
}

} // namespace xmldom::detail
