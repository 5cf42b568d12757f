// Reading the `.reg` export format into a RegistryFile (format in RegistryFile.h).
#include "platform/RegistryFile.h"
#include "platform/TextConversion.h"

#include <array>
#include <optional>

namespace platform {
namespace {

constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderVersion4 = "REGEDIT4";

struct RootName {
    std::string_view name;
    RegistryRoot root;
};

// The names are in folded form because ParseKeyLine folds a root's name before comparing, so
// `[HKLM\...]` and `[hklm\...]` find the same entry.
constexpr std::array<RootName, 10> kRootNames = {{
    {"hkey_classes_root", RegistryRoot::ClassesRoot},
    {"hkcr", RegistryRoot::ClassesRoot},
    {"hkey_current_user", RegistryRoot::CurrentUser},
    {"hkcu", RegistryRoot::CurrentUser},
    {"hkey_local_machine", RegistryRoot::LocalMachine},
    {"hklm", RegistryRoot::LocalMachine},
    {"hkey_users", RegistryRoot::Users},
    {"hku", RegistryRoot::Users},
    {"hkey_current_config", RegistryRoot::CurrentConfig},
    {"hkcc", RegistryRoot::CurrentConfig},
}};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the same text. A CR is dropped only at the end, where a CRLF file leaves one
// after SplitLines has cut on LF.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to `maxDigits` hex digits making up all of `text`.
std::optional<std::uint32_t> ParseHex(std::string_view text, std::size_t maxDigits) {
    // The callers pass at most 8 digits, which fit 32 bits, so the shifts below lose nothing. An
    // empty text is refused, not read as zero.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// `foldedPrefix` must be folded already, since only the start of `text` is folded here.
bool StartsWithFolded(std::string_view text, std::string_view foldedPrefix) {
    return text.size() >= foldedPrefix.size() &&
           FoldRegistryName(text.substr(0, foldedPrefix.size())) == foldedPrefix;
}

// The file's text as UTF-8, its byte-order mark removed.
std::string DecodeFile(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Pairs the bytes low first, starting after the mark: 41 00 becomes U+0041. An odd byte
        // left at the end is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8));
        return Utf16ToUtf8(units);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return std::string(bytes);
}

// Splits the text into lines on LF; Trim drops a CR before it.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The lines are views into the caller's text. There is at least one: an empty text gives one
    // empty line.
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

// A quoted text at the start of `text`, with \" and \\ undone; `text` is left
// after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& text) {
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Only success moves `text`: from `"a\"b"=1` the result is `a"b`, and `=1` remains.
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            // Any other escape refuses the whole text, so a path written with single backslashes
            // loses its line.
            if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
                return std::nullopt;
            out.push_back(text[++i]);
        } else {
            out.push_back(c);
        }
    }
    return std::nullopt; // unterminated
}

// "01,ab,..." as bytes; an empty list is no bytes.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list) {
    std::vector<std::uint8_t> bytes;
    list = Trim(list);
    if (list.empty())
        return bytes;
    for (;;) {
        const std::size_t comma = list.find(',');
        // An empty item is not a byte, so `01,,02` and `01,` refuse the whole list, not just that
        // item.
        const auto byte = ParseHex(Trim(list.substr(0, comma)), 2);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos)
            return bytes;
        list.remove_prefix(comma + 1);
    }
}

// Reads the lines once, front to back, with two pieces of state: `nextLine`, the first line not
// yet taken, which Run and JoinContinuedLines both advance, and `currentKey`, where value lines
// store. It holds views and a reference, so the text and the registry must outlive it.
class FileParser {
public:
    FileParser(RegistryFile& registry, std::vector<std::string_view> lines)
        : target(registry), lines(std::move(lines)) {}

    void Run() {
        if (lines.empty())
            return;
        const std::string_view header = Trim(lines[0]);
        if (header != kHeaderVersion5 && header != kHeaderVersion4)
            return;
        for (nextLine = 1; nextLine < lines.size();) {
            // `nextLine` moves on before the line is handled, so JoinContinuedLines starts at the
            // line after it.
            const std::string_view line = Trim(lines[nextLine++]);
            if (line.empty() || line.front() == ';')
                continue;
            // A malformed key line sets null, so the values under it are skipped instead of
            // landing in the key before it.
            if (line.front() == '[')
                currentKey = ParseKeyLine(line);
            else if (currentKey)
                ParseValueLine(line);
        }
    }

private:
    // The key a "[ROOT\path]" line names, or null for a malformed line.
    RegistryKeyData* ParseKeyLine(std::string_view line) {
        if (line.size() < 2 || line.back() != ']')
            return nullptr;
        std::string_view name = line.substr(1, line.size() - 2);
        const std::size_t slash = name.find('\\');
        const std::string rootName = FoldRegistryName(name.substr(0, slash));
        const std::string_view path =
            slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        for (const RootName& candidate : kRootNames) {
            if (candidate.name != rootName)
                continue;
            // `[HKCU]` has no backslash and names the root itself, with an empty path; `[HKCU\]`
            // has one with nothing after it and is refused.
            if (slash != std::string_view::npos && !IsKeyPath(path))
                return nullptr;
            return &target.AddKey(candidate.root, path);
        }
        return nullptr; // unknown root, deletions ("[-...]") included
    }

    // Non-empty names between single backslashes.
    static bool IsKeyPath(std::string_view path) {
        if (path.empty() || path.front() == '\\' || path.back() == '\\')
            return false;
        return path.find("\\\\") == std::string_view::npos;
    }

    // `@=data` or `"Name"=data`; a malformed line is left out.
    void ParseValueLine(std::string_view line) {
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            // ParseQuoted moves `line` past the closing quote, so a `=` inside the quotes belongs
            // to the name.
            auto quoted = ParseQuoted(line);
            if (!quoted)
                return;
            name = std::move(*quoted);
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=')
            return;
        line = Trim(line.substr(1));
        // When the data is refused, a value stored earlier under this name stays; that goes for
        // `"Name"=-` too.
        if (auto value = ParseData(line))
            currentKey->values.insert_or_assign(FoldRegistryName(name), std::move(*value));
    }

    std::optional<RegistryValue> ParseData(std::string_view data) {
        RegistryValue value;
        if (!data.empty() && data.front() == '"') {
            auto text = ParseQuoted(data);
            // Only blanks may follow the closing quote; a comment after the string refuses the
            // value.
            if (!text || !Trim(data).empty())
                return std::nullopt;
            value.type = RegistryValueType::String;
            value.data.assign(text->begin(), text->end());
            value.data.push_back(0);
            return value;
        }
        if (StartsWithFolded(data, "dword:")) {
            // The digits are not trimmed, so a blank after the colon refuses the value.
            const auto number = ParseHex(data.substr(6), 8);
            if (!number)
                return std::nullopt;
            value.type = RegistryValueType::Dword;
            // Least significant byte first on any host: `dword:00000102` gives 02 01 00 00.
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
            return value;
        }
        if (StartsWithFolded(data, "hex")) {
            data.remove_prefix(3);
            value.type = RegistryValueType::Binary;
            if (!data.empty() && data.front() == '(') {
                const std::size_t close = data.find(')');
                // Without a `)`, `close` is npos and substr just takes the rest; the check below
                // returns before `close` is used to cut `data`.
                const auto type = ParseHex(data.substr(1, close - 1), 8);
                if (close == std::string_view::npos || !type)
                    return std::nullopt;
                // The type is a hex number, so `hex(b)` is type 11, and it is not checked against
                // the named types.
                value.type = static_cast<RegistryValueType>(*type);
                data.remove_prefix(close + 1);
            }
            if (data.empty() || data.front() != ':')
                return std::nullopt;
            // Joining comes first, so the continuation lines are used up even when the bytes are
            // then refused.
            auto bytes = ParseHexBytes(JoinContinuedLines(data.substr(1)));
            if (!bytes)
                return std::nullopt;
            value.data = std::move(*bytes);
            return value;
        }
        return std::nullopt; // deletions ("=-") and unknown forms
    }

    // A byte list whose lines end in a backslash goes on on the next lines.
    std::string JoinContinuedLines(std::string_view first) {
        std::string list(Trim(first));
        // `01,02,\` followed by `03` joins to `01,02,03`. On the file's last line the backslash
        // stays, and ParseHexBytes refuses the list.
        while (!list.empty() && list.back() == '\\' && nextLine < lines.size()) {
            list.pop_back();
            list += Trim(lines[nextLine++]);
        }
        return list;
    }

    RegistryFile& target;
    std::vector<std::string_view> lines;
    std::size_t nextLine = 0;
    RegistryKeyData* currentKey = nullptr;
};

} // namespace

RegistryFile RegistryFile::Parse(std::string_view fileContent) {
    RegistryFile registry;
    // The parser's lines are views into `text`, so it has to stay alive until Run returns.
    const std::string text = DecodeFile(fileContent);
    FileParser(registry, SplitLines(text)).Run();
    return registry;
}

} // namespace platform
