/*
 * Builds the input texts of the workloads in code, with no clock or random source, so two runs get
 * identical bytes. A letter is first a list of pieces, which MarkupOf turns into tagged text and
 * StylesheetOf in XsltPeer.cpp turns into a stylesheet, so both sides render the same content.
 * Numbered records are computed from their index alone, and the select expressions rely on the
 * same id format. The functions keep no state between calls.
 */
#include "WorkloadFixtures.h"

#include <cstdio>

namespace bench::workload {

namespace {

using Kind = Piece::Kind;

// A dynamically initialised global: the builders that read it must not run from another file's
// static initialisers, whose order against this one is not fixed.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

Piece Text(std::string text) {
    return {Kind::Text, std::move(text)};
}
Piece Paragraph(std::string style = {}) {
    return {Kind::Paragraph, std::move(style)};
}
Piece Field(std::string name) {
    return {Kind::Field, std::move(name)};
}
Piece Lookup(std::string select) {
    return {Kind::Lookup, std::move(select)};
}

// These must stay the narrow spellings of kClockStyle and kFieldStyle, because checks pick runs
// out of the transcript by style.
std::string FieldStyle(const std::string& name) {
    return name == "currdate" || name == "currtime" ? "Clock" : "Field";
}

// The width is a minimum: 42 at width 4 gives 0042, while 12345 keeps its five digits. Text and
// terminator must fit the 16 bytes, or snprintf cuts the end off.
std::string Padded(int number, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, number);
    return text;
}

// Before the closing paragraph of the letter, so that W2 is W1 with lookups.
void AddLetterBody(std::vector<Piece>& pieces) {
    pieces.push_back(Paragraph("Heading"));
    pieces.push_back(Text("Quarterly summary \xE2\x80\x94 serial "));
    // A piece of its own, so the eight digits reach the mark-up unbroken and can be found and
    // replaced.
    pieces.push_back(Text(std::string(kSerialPlaceholder)));
    pieces.push_back(Paragraph());
    pieces.push_back(Text("This copy of "));
    pieces.push_back(Field("docname"));
    pieces.push_back(Text(" was filed in "));
    pieces.push_back(Field("docpath"));
    pieces.push_back(Text(" and printed on "));
    pieces.push_back(Field("currdate"));
    pieces.push_back(Text(", at "));
    pieces.push_back(Field("currtime"));
    pieces.push_back(Text(" by the reporting service."));
    pieces.push_back(Paragraph("Body"));
    pieces.push_back(
        Text("The summary covers the sales regions, the product lines and the open orders of the "
             "quarter. Figures are in euros (\xE2\x82\xAC) unless a note says otherwise; "
             "rounding may make totals differ from the sum of their parts by one unit."));
    pieces.push_back(Paragraph("Body"));
    pieces.push_back(
        Text("Orders taken after the close of the quarter are shown in the next summary. "
             "Returns are netted against the month in which the goods came back, not the month "
             "of the sale, and credit notes follow the same rule."));
}

void AddLetterClose(std::vector<Piece>& pieces) {
    pieces.push_back(Paragraph("Footer"));
    pieces.push_back(Text("Reference: "));
    pieces.push_back(Field("docname"));
    pieces.push_back(Text(" \xC2\xB7 "));
    pieces.push_back(Field("docpath"));
    pieces.push_back(Text(" \xC2\xB7 for internal use; please do not forward this summary "
                          "outside the company without the controller's consent."));
}

// A record of the W2 source: about 200 bytes, with text beyond ASCII.
std::string CustomerRecord(int number) {
    // The moduli 5 and 6 used below are the sizes of these two tables; a changed table needs its
    // modulus changed too.
    static const char* const kRegions[] = {"North", "South", "East", "West", "Centre"};
    // A hex escape takes in every hex digit that follows it, so the next letter must not be one of
    // a to f unless the literal is split there.
    static const char* const kCities[] = {"Lyon",  "Besan\xC3\xA7on", "Z\xC3\xBCrich",
                                          "Porto", "Gda\xC5\x84sk",   "Bergen"};
    const std::string n = std::to_string(number);
    // Record 4711 gets region 4711 % 5 = 1, South; city 4711 % 6 = 1, the second entry; balance
    // 174307 % 10000 = 4307 with cents 11; and since 2007-05-11. Months stay within 01 to 09 and
    // days within 10 to 19, so each date exists.
    return "  <record id=\"c" + Padded(number, 4) + "\"><name>Customer " + n + "</name><region>" +
           kRegions[number % 5] + "</region><city>" + kCities[number % 6] + "</city><balance>" +
           std::to_string(number * 37 % 10000) + "." + Padded(number % 100, 2) +
           "</balance><since>20" + Padded(number % 24, 2) + "-0" + std::to_string(1 + number % 9) +
           "-1" + std::to_string(number % 10) +
           "</since><note>Prefers delivery before noon; invoices by post.</note></record>\n";
}

} // namespace

std::vector<Piece> LetterPieces() {
    std::vector<Piece> pieces;
    AddLetterBody(pieces);
    AddLetterClose(pieces);
    return pieces;
}

std::vector<Piece> LetterWithLookupsPieces() {
    std::vector<Piece> pieces;
    AddLetterBody(pieces);
    pieces.push_back(Paragraph("Body"));
    pieces.push_back(Text("Largest account: "));
    // The id needs the four-digit form CustomerRecord writes: customer 42 below is c0042, not c42.
    pieces.push_back(Lookup("/customers/record[@id='c4711']/name"));
    pieces.push_back(Text(" in "));
    pieces.push_back(Lookup("/customers/record[@id='c2500']/city"));
    pieces.push_back(Text(", balance "));
    pieces.push_back(Lookup("/customers/record[@id='c0042']/balance"));
    pieces.push_back(Text(". First, middle and last on file: "));
    // XPath positions count from 1, as SourceDocument numbers its records, so record[2500] is
    // customer 2500, in region North (2500 % 5 = 0). record[5000] is the last one; with a lower
    // kSourceRecords that lookup would find nothing.
    pieces.push_back(Lookup("/customers/record[1]/name"));
    pieces.push_back(Text(", "));
    pieces.push_back(Lookup("/customers/record[2500]/region"));
    pieces.push_back(Text(", "));
    pieces.push_back(Lookup("/customers/record[5000]/since"));
    pieces.push_back(Text("."));
    AddLetterClose(pieces);
    return pieces;
}

// Values go in without escaping. A text must hold no mark-up characters, and a select must use
// single quotes because the attribute around it uses double ones.
std::string MarkupOf(const std::vector<Piece>& pieces) {
    std::string markup = kDeclaration + "<body style=\"Normal\">";
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Text:
            markup += piece.value;
            break;
        case Kind::Paragraph:
            markup += piece.value.empty() ? "<p/>" : "<p style=\"" + piece.value + "\"/>";
            break;
        case Kind::Field:
            markup += "<" + piece.value + " style=\"" + FieldStyle(piece.value) + "\"/>";
            break;
        case Kind::Lookup:
            // The stream and style names repeat kSourceStream and kDataStyle in narrow form;
            // change them together.
            markup += "<intstgxml stream=\"customers\" select=\"" + piece.value +
                      "\" alt=\"n/a\" style=\"Data\"/>";
            break;
        }
    }
    return markup + "</body>";
}

std::vector<std::string> LookupSelects(const std::vector<Piece>& pieces) {
    std::vector<std::string> selects;
    for (const Piece& piece : pieces)
        if (piece.kind == Kind::Lookup)
            selects.push_back(piece.value);
    return selects;
}

std::string SourceDocument() {
    std::string document = kDeclaration + "<customers>\n";
    document.reserve(std::size_t{1} << 20);
    for (int number = 1; number <= kSourceRecords; ++number)
        document += CustomerRecord(number);
    return document + "</customers>\n";
}

// Widening byte by byte is right only because the key is ASCII. StreamLookup must spell the same
// name: index 42 gives stream00042 in both.
std::u16string StreamKey(int index) {
    const std::string key = "stream" + Padded(index, 5);
    return std::u16string(key.begin(), key.end());
}

std::string StreamRecord(int index) {
    return kDeclaration + "<record id=\"s" + Padded(index, 5) + "\"><name>" +
           StreamRecordName(index) + "</name><value>" + std::to_string(index * 7) +
           "</value></record>\n";
}

std::string StreamRecordName(int index) {
    return "Stream " + std::to_string(index);
}

namespace {
std::string StreamLookup(int index) {
    return "<intstgxml stream=\"stream" + Padded(index, 5) +
           "\" select=\"/record/name\" alt=\"n/a\" style=\"Data\"/>";
}
} // namespace

std::string StreamLookupMarkup(int index) {
    return kDeclaration + "<body style=\"Normal\">Stream name: " + StreamLookup(index) + "</body>";
}

// The end is exclusive: W3 passes 0 and 9999, which caches streams 0 to 9998 and leaves 9999 to be
// cached last by its own lookup. Equal bounds give an empty body.
std::string StreamFillMarkup(int first, int last) {
    std::string markup = kDeclaration + "<body style=\"Normal\">";
    for (int index = first; index < last; ++index)
        markup += StreamLookup(index);
    return markup + "</body>";
}

std::vector<std::string> BlobRecords() {
    std::vector<std::string> records;
    records.reserve(kBlobRecords);
    for (int record = 0; record < kBlobRecords; ++record) {
        const std::string r = std::to_string(record);
        std::string text = kDeclaration + "<order id=\"o" + r + "\">\n";
        text.reserve(kBlobRecordBytes + 512);
        // Items are added until the text reaches 102,400 - 32 = 102,368 bytes, so a record passes
        // that mark by at most one item and the closing tag. The 512 extra bytes reserved leave
        // room for both.
        for (int item = 1; text.size() < kBlobRecordBytes - 32; ++item) {
            const std::string i = std::to_string(item);
            text += "  <item n=\"" + i + "\" kind=\"part\"><title>Item " + i + " of order " + r +
                    "</title><price currency=\"EUR\">" + std::to_string(item % 97) + ".50" +
                    "</price><text>Bolts &amp; nuts, stainless \xE2\x80\x94 50 per box; "
                    "d\xC3\xA9lai " +
                    std::to_string(1 + item % 5) + " jours.</text></item>\n";
        }
        records.push_back(text + "</order>\n");
    }
    return records;
}

// With 100 records numbered from 0 this is /order[@id='o99']/item[1]/title, whose text is "Item 1
// of order 99".
std::string BlobLastRecordSelect() {
    return "/order[@id='o" + std::to_string(kBlobRecords - 1) + "']/item[1]/title";
}

std::string BlobLookupMarkup() {
    return kDeclaration +
           "<body style=\"Normal\">First item: <intstgxml stream=\"orders\" select=\"" +
           BlobLastRecordSelect() + "\" alt=\"n/a\" style=\"Data\"/></body>";
}

// Paragraphs 0, 10, 20 and so on get the field, so 300,000 paragraphs hold 30,000. A line with a
// six-digit number takes 44 bytes and the field adds about one on average, so 48 per paragraph
// avoids regrowth.
std::string LongMarkup(int paragraphs) {
    std::string markup = kDeclaration + "<body style=\"Normal\">";
    markup.reserve(static_cast<std::size_t>(paragraphs) * 48);
    for (int i = 0; i < paragraphs; ++i) {
        markup += "<p style=\"Item\"/>Line " + std::to_string(i) + " of the summary.";
        if (i % 10 == 0)
            markup += " <docname/>";
    }
    return markup + "</body>";
}

} // namespace bench::workload
