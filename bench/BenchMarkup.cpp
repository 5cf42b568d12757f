/*
 * Builds the benchmark inputs by string concatenation, the same text for the same arguments. The
 * record functions share one numbering from zero and need the same count, so that the select finds
 * the record whose name is expected.
 */
#include "BenchMarkup.h"

namespace bench {

namespace {
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

std::string SmallMarkup() {
    return kDeclaration + "<body style=\"Normal\"><p style=\"Heading\"/>Report <docname/>"
                          " printed <currdate style=\"Date\"/></body>";
}

std::string LargeMarkup(int paragraphs) {
    std::string markup = kDeclaration + "<body style=\"Normal\">";
    for (int i = 0; i < paragraphs; ++i) {
        const std::string n = std::to_string(i);
        markup += "<p style=\"Item\"/>Line " + n + " of <docname style=\"Field\"/> in <docpath/>: ";
        markup +=
            "<intstgxml stream=\"parts\" select=\"/parts/part[" + n + "]/@name\" alt=\"n/a\"/>";
        // Index 0 counts too: 25 paragraphs get the time at 0, 10 and 20.
        if (i % 10 == 0)
            markup += ", checked <currtime/>";
        markup += ".";
    }
    return markup + "</body>";
}

std::vector<std::string> Records(int count) {
    std::vector<std::string> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        records.push_back("<?xml version=\"1.0\"?>\n<record id=\"r" + n + "\">\n  <name>Name " + n +
                          "</name>\n  <value>" + std::to_string(i * 7) +
                          "</value>\n  <tags><tag>a</tag><tag>b</tag></tags>\n</record>\n");
    }
    return records;
}

// A count of 5000 selects id r4999; the count must be at least 1, since Records writes no r-1.
std::string LastRecordSelect(int count) {
    return "/record[@id='r" + std::to_string(count - 1) + "']/name";
}

// The select goes in unescaped between double quotes, so it must hold no double quote, ampersand
// or less-than sign.
std::string LookupMarkup(const std::string& select) {
    return kDeclaration + "<body style=\"Normal\">Name: <intstgxml stream=\"records\" select=\"" +
           select + "\" alt=\"missing\"/></body>";
}

std::string LastRecordName(int count) {
    return "Name " + std::to_string(count - 1);
}

} // namespace bench
