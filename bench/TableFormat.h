// Figures as the benchmark tables print them.
#ifndef TESSMARK_BENCH_TABLEFORMAT_H
#define TESSMARK_BENCH_TABLEFORMAT_H

#include <string>

namespace bench {

/// `value` through a printf format that takes one double.
std::string Format(const char* format, double value);
/// A time in the largest unit that keeps it at 1 or more: "2.50 ms".
std::string Time(double seconds);
/// A size in bytes, KB or MB (of 1,024 and 1,048,576 bytes).
std::string Bytes(double bytes);

} // namespace bench

#endif // TESSMARK_BENCH_TABLEFORMAT_H
