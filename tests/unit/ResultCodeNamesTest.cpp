/*
 * Checks how a result code is turned into two NUL-terminated texts placed one after the other in
 * the caller's buffer: a facility label, then a code name or interface family. Expected values
 * come from hand-written range tables, which are expanded into single codes and compared with what
 * the module writes. The same tables tell the sweeps which codes to skip, so that unlisted codes
 * can be checked for a family label or an empty name. Further tests shrink the buffer byte by
 * byte, reuse it, or pass none, and the last compares the names with the public descriptions.
 */
#include "diagnostics/ResultCodeNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The two texts read back from one buffer. An empty name means that the second text was empty or
// that no room was left for it.
struct Names {
    std::string label;
    std::string name;
};

// Codes with the top bit set do not fit a signed 32-bit literal, so the tables hold them unsigned
// and convert here.
constexpr HRESULT code(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

// Names `value` into a heap buffer of exactly `size` bytes, so that the
// sanitiser build catches any write past it. Every byte starts non-NUL.
Names nameInto(std::vector<char>& buffer, std::uint32_t value) {
    std::fill(buffer.begin(), buffer.end(), '#');
    diagnostics::nameResultCode(code(value), buffer.size(), buffer.data());
    // The buffer was filled with '#', so its last byte is NUL only if the call wrote it. This is
    // expected even when both texts end long before, as in a buffer of 2048 bytes.
    EXPECT_EQ(buffer.back(), '\0') << std::hex << value;
    Names names;
    // Both reads are bounded with strnlen, so a missing terminator shows up as a wrong text
    // instead of a read past the buffer.
    names.label.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    // The name starts just after the label's terminator. For "FACILITY_NULL" that is offset 14: a
    // 15-byte buffer still holds an empty name there, while a 14-byte one has no such byte and the
    // name is left empty without reading.
    const std::size_t nameOffset = names.label.size() + 1;
    if (nameOffset < buffer.size())
        names.name.assign(buffer.data() + nameOffset,
                          strnlen(buffer.data() + nameOffset, buffer.size() - nameOffset));
    return names;
}

// The default size leaves ample room, so results are uncut. The size must be at least 1, because
// nameInto looks at the buffer's last byte.
Names nameOf(std::uint32_t value, std::size_t bufferSize = 2048) {
    std::vector<char> buffer(bufferSize);
    return nameInto(buffer, value);
}

// ---------------------------------------------------------------------------
// The named codes, written out from their ranges independently of the module.

struct CodeRange {
    // Both ends are included, so a range for a single code repeats the same value.
    std::uint32_t first;
    std::uint32_t last;
};

struct NamedTable {
    std::string_view table;                 // the facility, or the interface family
    std::string_view label;                 // facility label every code shows
    std::vector<CodeRange> ranges;          // the codes that have names
    // Written separately from the ranges so that a slip in either one is caught when the two are
    // compared.
    std::size_t count;                      // how many that is
    std::vector<std::string_view> prefixes; // every name starts with one of these
};

// Takes the low 16 bits in decimal and adds the facility and error bits: {5, 7} becomes 0x800A0005
// to 0x800A0007.
std::vector<CodeRange> controlCodes(std::initializer_list<CodeRange> numbers) {
    std::vector<CodeRange> ranges;
    for (const CodeRange& n : numbers)
        ranges.push_back({0x800A0000u + n.first, 0x800A0000u + n.last});
    return ranges;
}

const std::vector<NamedTable>& namedTables() {
    // Several tables share the label FACILITY_ITF, because that one facility is split into
    // families. The general codes of the form 0x8007xxxx are listed under FACILITY_NULL, the label
    // expected for them.
    static const std::vector<NamedTable> tables = {
        {"NULL",
         "FACILITY_NULL",
         {{0x00000000, 0x00000001},
          {0x80004001, 0x80004012},
          {0x8000FFFF, 0x8000FFFF},
          {0x80070005, 0x80070006},
          {0x8007000E, 0x8007000E},
          {0x80070057, 0x80070057}},
         25,
         {"S_", "E_", "CO_E_INIT"}},
        {"RPC",
         "FACILITY_RPC",
         {{0x80010001, 0x80010012}, {0x80010100, 0x8001010F}, {0x8001FFFF, 0x8001FFFF}},
         35,
         {"RPC_E_"}},
        {"DISPATCH",
         "FACILITY_DISPATCH",
         {{0x80020001, 0x80020001},
          {0x80020003, 0x80020011},
          {0x80028016, 0x80028016},
          {0x80028018, 0x80028019},
          {0x8002801C, 0x8002801D},
          {0x80028027, 0x8002802F},
          {0x800288BD, 0x800288BD},
          {0x800288C5, 0x800288C6},
          {0x800288CF, 0x800288CF},
          {0x80028CA0, 0x80028CA3},
          {0x80029C4A, 0x80029C4A},
          {0x80029C83, 0x80029C84}},
         41,
         {"DISP_E_", "TYPE_E_"}},
        {"STORAGE",
         "FACILITY_STORAGE",
         {{0x00030200, 0x00030200},
          {0x80030001, 0x80030006},
          {0x80030008, 0x80030009},
          {0x80030012, 0x80030013},
          {0x80030019, 0x80030019},
          {0x8003001D, 0x8003001E},
          {0x80030020, 0x80030021},
          {0x80030050, 0x80030050},
          {0x80030057, 0x80030057},
          {0x80030070, 0x80030070},
          {0x800300FA, 0x80030108}},
         34,
         {"STG_E_", "STG_S_"}},
        {"WINDOWS",
         "FACILITY_WINDOWS",
         {{0x80080001, 0x80080009}, {0x80080010, 0x80080011}},
         11,
         {"CO_E_", "MK_E_", "MEM_E_"}},
        {"CONTROL",
         "FACILITY_CONTROL",
         controlCodes({{5, 7},     {11, 11},   {14, 14},   {28, 28},   {52, 55},   {57, 59},
                       {61, 61},   {63, 64},   {67, 68},   {70, 71},   {75, 76},   {93, 94},
                       {321, 321}, {380, 383}, {385, 385}, {387, 387}, {393, 394}, {422, 422},
                       {460, 460}, {481, 482}, {735, 735}, {744, 744}, {746, 746}}),
         40,
         {"CTL_E_"}},
        {"OLE",
         "FACILITY_ITF",
         {{0x00040000, 0x00040002}, {0x80040000, 0x80040012}, {0x80040064, 0x8004006D}},
         32,
         {"OLE_S_", "OLE_E_", "DV_E_"}},
        {"DRAGDROP",
         "FACILITY_ITF",
         {{0x00040100, 0x00040102}, {0x80040100, 0x80040102}},
         6,
         {"DRAGDROP_"}},
        {"CLASSFACTORY", "FACILITY_ITF", {{0x80040110, 0x80040111}}, 2, {"CLASS_E_"}},
        {"DATA", "FACILITY_ITF", {{0x00040130, 0x00040130}}, 1, {"DATA_S_"}},
        {"VIEW",
         "FACILITY_ITF",
         {{0x00040140, 0x00040140}, {0x80040140, 0x80040140}},
         2,
         {"VIEW_"}},
        {"REGDB", "FACILITY_ITF", {{0x80040150, 0x80040155}}, 6, {"REGDB_E_"}},
        {"CACHE",
         "FACILITY_ITF",
         {{0x00040170, 0x00040172}, {0x80040170, 0x80040170}},
         4,
         {"CACHE_"}},
        {"OLEOBJ",
         "FACILITY_ITF",
         {{0x00040180, 0x00040182}, {0x80040180, 0x80040181}},
         5,
         {"OLEOBJ_"}},
        {"INPLACE",
         "FACILITY_ITF",
         {{0x000401A0, 0x000401A0}, {0x800401A0, 0x800401A1}},
         3,
         {"INPLACE_"}},
        {"CONVERT10",
         "FACILITY_ITF",
         {{0x000401C0, 0x000401C0}, {0x800401C0, 0x800401C6}},
         8,
         {"CONVERT10_"}},
        {"CLIPBRD", "FACILITY_ITF", {{0x800401D0, 0x800401D4}}, 5, {"CLIPBRD_E_"}},
        {"MK",
         "FACILITY_ITF",
         {{0x000401E2, 0x000401E2}, {0x000401E4, 0x000401E7}, {0x800401E0, 0x800401EF}},
         21,
         {"MK_S_", "MK_E_"}},
        {"CO", "FACILITY_ITF", {{0x800401F0, 0x800401FF}}, 16, {"CO_E_"}},
        {"CONNECT", "FACILITY_ITF", {{0x80040200, 0x80040203}}, 4, {"CONNECT_E_"}},
    };
    return tables;
}

// Expands the ranges in table order and keeps duplicates, so overlapping ranges would show up as a
// wrong count. The loop counts in 64 bits, so it would end even for a range whose last value is
// 0xFFFFFFFF, where a 32-bit counter would wrap to 0.
std::vector<std::uint32_t> valuesOf(const NamedTable& table) {
    std::vector<std::uint32_t> values;
    for (const CodeRange& range : table.ranges)
        for (std::uint64_t value = range.first; value <= range.last; ++value)
            values.push_back(static_cast<std::uint32_t>(value));
    return values;
}

// A set, because the sweeps ask for each code whether it is named before they expect a family
// label or nothing.
std::set<std::uint32_t> allNamedValues() {
    std::set<std::uint32_t> values;
    for (const NamedTable& table : namedTables())
        for (std::uint32_t value : valuesOf(table))
            values.insert(value);
    return values;
}

// The interface families by low 16 bits, top to bottom.
struct Family {
    // Both bounds are included.
    std::uint16_t first;
    std::uint16_t last;
    std::string_view label;
};
// The families leave a gap at 0x0160 to 0x016F and end at 0x020F. Codes there belong to no family,
// so an empty name is expected for them.
constexpr Family interfaceFamilies[] = {
    {0x0000, 0x00FF, "OLE"},        {0x0100, 0x010F, "DRAGDROP"}, {0x0110, 0x011F, "CLASSFACTORY"},
    {0x0120, 0x012F, "MARSHAL"},    {0x0130, 0x013F, "DATA"},     {0x0140, 0x014F, "VIEW"},
    {0x0150, 0x015F, "REGDB"},      {0x0170, 0x017F, "CACHE"},    {0x0180, 0x018F, "OLEOBJ"},
    {0x0190, 0x019F, "CLIENTSITE"}, {0x01A0, 0x01AF, "INPLACE"},  {0x01B0, 0x01BF, "ENUM"},
    {0x01C0, 0x01CF, "CONVERT10"},  {0x01D0, 0x01DF, "CLIPBRD"},  {0x01E0, 0x01EF, "MK"},
    {0x01F0, 0x01FF, "CO"},         {0x0200, 0x020F, "CONNECT"},
};

// Returns the family for the low 16 bits, or an empty view in a gap: 0x015F gives "REGDB" and
// 0x0160 gives nothing. The empty view compares equal to an empty name, so callers need no special
// case.
std::string_view familyLabel(std::uint32_t low) {
    for (const Family& family : interfaceFamilies)
        if (low >= family.first && low <= family.last)
            return family.label;
    return {};
}

bool startsWithAny(std::string_view name, const std::vector<std::string_view>& prefixes) {
    for (std::string_view prefix : prefixes)
        if (name.starts_with(prefix))
            return true;
    return false;
}

// ---------------------------------------------------------------------------

struct EdgeCase {
    // The code is kept unsigned, as in the range tables. An empty label stands for a facility
    // without a row, an empty name for a code without a name or family.
    std::uint32_t value;
    const char* label;
    const char* name;
};

// The facility is (value >> 16) & 0x1FFF. For 0x90040154 that is 0x1004, which has no row,
// although the low digits look like a named code. For 0xA0040120 it is 4, so the label is
// FACILITY_ITF, but the family is withheld because the upper half is neither 0x8004 nor 0x0004.
constexpr EdgeCase edgeCases[] = {
    {0x00000000, "FACILITY_NULL", "S_OK"},
    {0x00000001, "FACILITY_NULL", "S_FALSE"},
    {0x00000002, "FACILITY_NULL", ""},
    {0x80004005, "FACILITY_NULL", "E_FAIL"},
    {0x00004005, "FACILITY_NULL", ""}, // a named code with the other severity
    {0x80004000, "FACILITY_NULL", ""},
    {0x80004013, "FACILITY_NULL", ""},
    {0x8000FFFF, "FACILITY_NULL", "E_UNEXPECTED"},
    {0x80070057, "FACILITY_NULL", "E_INVALIDARG"},
    {0x8007000E, "FACILITY_NULL", "E_OUTOFMEMORY"},
    {0x80070005, "FACILITY_NULL", "E_ACCESSDENIED"},
    {0x80070006, "FACILITY_NULL", "E_HANDLE"},
    {0x80070002, "FACILITY_NULL", ""}, // a system error number
    {0x80070001, "FACILITY_NULL", ""},
    {0x00070057, "FACILITY_NULL", ""},
    {0x8001FFFF, "FACILITY_RPC", "RPC_E_UNEXPECTED"},
    {0x80010013, "FACILITY_RPC", ""},
    {0x80020002, "FACILITY_DISPATCH", ""},
    {0x80029C84, "FACILITY_DISPATCH", "TYPE_E_CIRCULARTYPE"},
    {0x00030200, "FACILITY_STORAGE", "STG_S_CONVERTED"},
    {0x80030200, "FACILITY_STORAGE", ""},
    {0x80030007, "FACILITY_STORAGE", ""},
    {0x80080007, "FACILITY_WINDOWS", "MK_E_NO_NORMALIZED"},
    {0x800A0005, "FACILITY_CONTROL", "CTL_E_ILLEGALFUNCTIONCALL"},
    {0x800A02EA, "FACILITY_CONTROL", "CTL_E_REPLACEMENTSTOOLONG"},
    {0x800A0000, "FACILITY_CONTROL", ""},
    {0x800A0258, "FACILITY_CONTROL", ""}, // first custom control error
    // Interface facility: names within families, the family label otherwise.
    {0x80040154, "FACILITY_ITF", "REGDB_E_CLASSNOTREG"},
    {0x8004015F, "FACILITY_ITF", "REGDB"},
    {0x80040120, "FACILITY_ITF", "MARSHAL"},
    {0x0004012F, "FACILITY_ITF", "MARSHAL"},
    {0x80040195, "FACILITY_ITF", "CLIENTSITE"},
    {0x800401B0, "FACILITY_ITF", "ENUM"},
    {0x800400FF, "FACILITY_ITF", "OLE"},
    {0x00040003, "FACILITY_ITF", "OLE"},
    {0x80040000, "FACILITY_ITF", "OLE_E_OLEVERB"},
    {0x00040000, "FACILITY_ITF", "OLE_S_USEREG"},
    {0x80040064, "FACILITY_ITF", "DV_E_FORMATETC"},
    {0x800401E7, "FACILITY_ITF", "MK_E_INTERMEDIATEINTERFACENOTSUPPORTED"},
    {0x000401E3, "FACILITY_ITF", "MK"},
    {0x800401EF, "FACILITY_ITF", "MK_E_ENUMERATION_FAILED"},
    {0x800401F0, "FACILITY_ITF", "CO_E_NOTINITIALIZED"},
    {0x800401FF, "FACILITY_ITF", "CO_E_RELEASED"},
    {0x80040200, "FACILITY_ITF", "CONNECT_E_NOCONNECTION"},
    {0x80040201, "FACILITY_ITF", "CONNECT_E_ADVISELIMIT"},
    {0x80040203, "FACILITY_ITF", "CONNECT_E_OVERRIDDEN"},
    {0x80040204, "FACILITY_ITF", "CONNECT"},
    {0x8004020F, "FACILITY_ITF", "CONNECT"},
    {0x00040200, "FACILITY_ITF", "CONNECT"},
    {0x80040160, "FACILITY_ITF", ""},
    {0x0004016F, "FACILITY_ITF", ""},
    {0x80040210, "FACILITY_ITF", ""},
    {0x8004FFFF, "FACILITY_ITF", ""},
    {0x40040154, "FACILITY_ITF", ""}, // neither the error nor the success form
    {0xA0040120, "FACILITY_ITF", ""},
    // Facility fields without a row.
    {0x80050001, "", ""},
    {0x80060001, "", ""},
    {0x80090001, "", ""},
    {0x800B0001, "", ""},
    {0x9FFF0001, "", ""}, // the largest field
    {0x00050000, "", ""},
    // The field is 13 bits wide; the bits above it are not part of it.
    {0x90040154, "", ""},
    {0x90000000, "", ""},
    {0x20000000, "FACILITY_NULL", ""},
    {0x40070057, "FACILITY_NULL", ""},
};

class EdgeCaseTest : public testing::TestWithParam<EdgeCase> {};

// Label and name are checked apart, since a code can have a label and no name, as 0x80070002 does.
TEST_P(EdgeCaseTest, GivesLabelAndName) {
    const EdgeCase& expected = GetParam();
    const Names names = nameOf(expected.value);
    EXPECT_EQ(names.label, expected.label);
    EXPECT_EQ(names.name, expected.name);
}

INSTANTIATE_TEST_SUITE_P(ResultCodeNames, EdgeCaseTest, testing::ValuesIn(edgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             // Needs 10 bytes: "x", eight hex digits and the terminator.
                             // GoogleTest requires test names to be unique and made of letters,
                             // digits or underscores, so a value may appear just once in the edge
                             // cases.
                             char text[16];
                             std::snprintf(text, sizeof text, "x%08X", info.param.value);
                             return std::string(text);
                         });

// Guards the expected data itself, without calling the module: a mistyped range changes the number
// of expanded codes and no longer matches its count.
TEST(ResultCodeNames, ValueListsHaveTheListedCounts) {
    std::size_t interfaceCount = 0;
    for (const NamedTable& table : namedTables()) {
        EXPECT_EQ(valuesOf(table).size(), table.count) << table.table;
        // The interface families are also summed, so a whole family dropped from the tables is
        // noticed even though the remaining counts agree.
        if (table.label == "FACILITY_ITF")
            interfaceCount += table.count;
    }
    EXPECT_EQ(interfaceCount, 115u);
}

// The size is 17 for "FACILITY_DISPATCH", 1, 38 for "MK_E_INTERMEDIATEINTERFACENOTSUPPORTED", and
// 1. Those two never occur together, so every listed code has to fit uncut.
TEST(ResultCodeNames, EveryListedCodeHasItsOwnName) {
    // 57 bytes: the longest label, the longest name and two terminators.
    std::vector<char> buffer(57);
    for (const NamedTable& table : namedTables()) {
        // Starts empty for each table, so names must be unique within a table; this test does not
        // compare them across tables.
        std::map<std::string, std::uint32_t> seen;
        for (std::uint32_t value : valuesOf(table)) {
            SCOPED_TRACE(testing::Message() << table.table << " 0x" << std::hex << value);
            const Names names = nameInto(buffer, value);
            EXPECT_EQ(names.label, table.label);
            // The same code is named again into 2048 bytes, so any text lost in the tight buffer
            // appears as a difference.
            EXPECT_EQ(names.name, nameOf(value).name) << "cut at 57 bytes";
            EXPECT_TRUE(startsWithAny(names.name, table.prefixes)) << names.name;
            // Names with these endings mark the bounds of a range and share their value with a
            // real code. 0x80040000, for example, must be given as OLE_E_OLEVERB.
            EXPECT_FALSE(names.name.ends_with("_FIRST") || names.name.ends_with("_LAST"))
                << names.name;
            // emplace keeps the earlier entry when the name is already present, so on a clash
            // "previous" refers to the code that had the name first.
            const auto [previous, unique] = seen.emplace(names.name, value);
            EXPECT_TRUE(unique) << names.name << " also names 0x" << previous->second;
        }
    }
}

TEST(ResultCodeNames, CodesBesideEachListedRangeHaveNoNameOfTheirOwn) {
    const std::set<std::uint32_t> named = allNamedValues();
    for (const NamedTable& table : namedTables()) {
        for (const CodeRange& range : table.ranges) {
            // Unsigned arithmetic makes the code before 0x00000000 wrap to 0xFFFFFFFF. That is
            // still a valid probe: its facility field is 0x1FFF, which has no row, so the name
            // must be empty.
            for (std::uint32_t neighbour : {range.first - 1, range.last + 1}) {
                // Ranges can touch across tables. The code after 0x800401EF is 0x800401F0, which
                // has a name in the next family, so it is skipped.
                if (named.contains(neighbour))
                    continue;
                SCOPED_TRACE(testing::Message() << table.table << " 0x" << std::hex << neighbour);
                const Names names = nameOf(neighbour);
                // The mask drops the top bit, so the error and the success form both count as
                // interface codes. For 0x80040013 the test then expects familyLabel(0x13), which
                // is "OLE".
                const bool interfaceCode = (neighbour & 0x7FFF0000u) == 0x00040000u;
                EXPECT_EQ(names.name, interfaceCode ? familyLabel(neighbour & 0xFFFFu) : "");
            }
        }
    }
}

// Sweeps all 65536 low halves in both forms, leaving out the named codes. The fatal assertions end
// the test at the first mismatch, so one wrong family bound does not print thousands of failures.
TEST(ResultCodeNames, InterfaceCodesFollowTheFamilyTableInBothForms) {
    const std::set<std::uint32_t> named = allNamedValues();
    std::vector<char> buffer(57);
    for (std::uint32_t severity : {0x80000000u, 0x00000000u}) {
        for (std::uint32_t low = 0; low <= 0xFFFF; ++low) {
            const std::uint32_t value = severity | 0x00040000u | low;
            if (named.contains(value))
                continue;
            const Names names = nameInto(buffer, value);
            ASSERT_EQ(names.label, "FACILITY_ITF") << std::hex << value;
            ASSERT_EQ(names.name, familyLabel(low)) << std::hex << value;
        }
    }
}

TEST(ResultCodeNames, FacilityWin32NamesOnlyTheGeneralCodes) {
    // Written out again here, so this check does not depend on the range tables.
    const std::set<std::uint32_t> general = {0x80070005, 0x80070006, 0x8007000E, 0x80070057};
    for (std::uint32_t systemError = 0; systemError <= 0x3FFF; ++systemError) {
        const std::uint32_t value = 0x80070000u | systemError;
        const Names names = nameOf(value, 64);
        ASSERT_EQ(names.label, "FACILITY_NULL") << std::hex << value;
        // Compares two conditions at once: the name must be present for the four general codes and
        // absent for the rest. 0x80070057 has one, 0x80070002 has none.
        ASSERT_EQ(names.name.empty(), !general.contains(value)) << std::hex << value;
    }
}

// ---------------------------------------------------------------------------
// Buffer bounds.

TEST(ResultCodeNames, NineteenBytesKeepTheLongestLabelWhole) {
    // The 17 characters of the label and two terminators make 19, so nothing remains for the name.
    // One more byte lets a single character through, as the 20-byte cut case shows.
    const Names names = nameOf(0x80020003, 19); // DISP_E_MEMBERNOTFOUND
    EXPECT_EQ(names.label, "FACILITY_DISPATCH");
    EXPECT_EQ(names.name, "");
}

struct CutCase {
    std::uint32_t value;
    // The whole buffer size in bytes, with both terminators included.
    std::size_t size;
    const char* label;
    const char* name;
};

// A full result needs label + 1 + name + 1 bytes: 12 + 1 + 38 + 1 = 52 for the first row. One byte
// less costs the name its last character. The label is cut only when it does not fit with its own
// terminator: 13 bytes keep 12 characters, "FACILITY_NUL".
constexpr CutCase cutCases[] = {
    // Exactly room for both texts, then one byte less.
    {0x800401E7, 52, "FACILITY_ITF", "MK_E_INTERMEDIATEINTERFACENOTSUPPORTED"},
    {0x800401E7, 51, "FACILITY_ITF", "MK_E_INTERMEDIATEINTERFACENOTSUPPORTE"},
    {0x80028028, 49, "FACILITY_DISPATCH", "TYPE_E_QUALIFIEDNAMEDISALLOWED"},
    {0x80028028, 48, "FACILITY_DISPATCH", "TYPE_E_QUALIFIEDNAMEDISALLOWE"},
    {0x8004015F, 19, "FACILITY_ITF", "REGDB"},
    {0x8004015F, 18, "FACILITY_ITF", "REGD"},
    {0x80020003, 20, "FACILITY_DISPATCH", "D"},
    // Below the documented minimum: the label is cut, nothing is written past the end.
    {0x80004005, 15, "FACILITY_NULL", ""},
    {0x80004005, 14, "FACILITY_NULL", ""},
    {0x80004005, 13, "FACILITY_NUL", ""},
    {0x80004005, 5, "FACI", ""},
    {0x80004005, 2, "F", ""},
    {0x80004005, 1, "", ""},
};

class CutCaseTest : public testing::TestWithParam<CutCase> {};

// nameOf allocates exactly the stated size, so besides the cut texts this also checks that the
// last byte is a terminator.
TEST_P(CutCaseTest, CutsToTheBuffer) {
    const CutCase& expected = GetParam();
    const Names names = nameOf(expected.value, expected.size);
    EXPECT_EQ(names.label, expected.label);
    EXPECT_EQ(names.name, expected.name);
}

// No name generator is passed, so the tests are numbered by position. Naming them by value as
// above would clash, because several rows repeat the same code.
INSTANTIATE_TEST_SUITE_P(ResultCodeNames, CutCaseTest, testing::ValuesIn(cutCases));

TEST(ResultCodeNames, FacilityWithoutRowLeavesTwoEmptyTexts) {
    std::vector<char> buffer(19, '#');
    // Looks at the bytes directly. Both were '#' beforehand, so each NUL must have been written by
    // the call, and a caller that skips the empty label finds an empty name behind it.
    diagnostics::nameResultCode(code(0x80050001), buffer.size(), buffer.data());
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
}

TEST(ResultCodeNames, NameIsTerminatedRightAfterItself) {
    // A shorter result over a longer one must not leave the old tail readable.
    std::vector<char> buffer(2048);
    // Calls the module directly because nameInto would refill the buffer between the calls and
    // hide leftovers. The second label is one character longer than the first and the second name
    // far shorter, so the old name's characters lie around the new text.
    diagnostics::nameResultCode(code(0x800401E7), buffer.size(), buffer.data());
    diagnostics::nameResultCode(code(0x80004005), buffer.size(), buffer.data());
    EXPECT_STREQ(buffer.data(), "FACILITY_NULL");
    EXPECT_STREQ(buffer.data() + std::strlen("FACILITY_NULL") + 1, "E_FAIL");
}

TEST(ResultCodeNames, EmptyOrNullBufferIsLeftAlone) {
    // The first two calls pass by returning at all: a null buffer must not be written to, even
    // when a size of 19 is claimed. The third has a real byte to show that size 0 writes nothing.
    diagnostics::nameResultCode(E_FAIL, 0, nullptr);
    diagnostics::nameResultCode(E_FAIL, 19, nullptr);
    char untouched = '#';
    diagnostics::nameResultCode(E_FAIL, 0, &untouched);
    EXPECT_EQ(untouched, '#');
}

// Hosts name the interface's own codes through tessmark::codes::Describe
// (the command-line host's failure messages do); those names are the log's.
TEST(ResultCodeNames, TheInterfacesDescriptionsNameEachCodeAsTheLogDoes) {
    // Walks the public table rather than a copy of it, so an entry added there is compared with
    // the log's name without a change here.
    for (const tessmark::codes::Description& description : tessmark::codes::kDescriptions) {
        EXPECT_EQ(nameOf(static_cast<std::uint32_t>(description.code)).name, description.name)
            << std::hex << description.code;
        // Compares addresses, not contents: Describe must return the table's own entry. Two
        // entries with the same code could not both pass.
        EXPECT_EQ(tessmark::codes::Describe(description.code), &description);
    }
    EXPECT_EQ(tessmark::codes::Describe(code(0x800401E7)), nullptr) << "named by the log only";
}

} // namespace
