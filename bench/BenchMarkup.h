// The mark-up and source records the benchmarks resolve, as UTF-8 (the
// libxml2 baselines' input) and as the UTF-16 the module takes.
#ifndef TESSMARK_BENCH_BENCHMARKUP_H
#define TESSMARK_BENCH_BENCHMARKUP_H

#include <string>
#include <vector>

namespace bench {

/// One paragraph: a heading, a document-name field and a date.
std::string SmallMarkup();
/// `paragraphs` styled paragraphs of text runs and fields (document name and
/// folder, a data lookup, a time of day every tenth paragraph).
std::string LargeMarkup(int paragraphs);
inline constexpr int kLargeParagraphs = 1000;

/// The document path the field elements split.
inline constexpr char16_t kDocPath[] = u"C:\\Reports\\2024\\Quarterly summary.tdoc";

/// The stream and records of the data-lookup benchmarks.
inline constexpr char16_t kRecordStream[] = u"records";
std::vector<std::string> Records(int count);
/// XPath that only the last of `count` records answers, so that a lookup
/// tries every document of the stream.
std::string LastRecordSelect(int count);
/// Mark-up with one lookup of `select` in the record stream.
std::string LookupMarkup(const std::string& select);
/// The text the lookup of the last record writes.
std::string LastRecordName(int count);

} // namespace bench

#endif // TESSMARK_BENCH_BENCHMARKUP_H
