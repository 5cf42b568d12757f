// The names of the workload benchmarks, shared by their registration and by
// the goal table that reads their results.
#ifndef TESSMARK_BENCH_WORKLOADNAMES_H
#define TESSMARK_BENCH_WORKLOADNAMES_H

namespace bench::names {

// The part before the slash is the workload and the part after it the side measured, so a workload
// and its peers share a prefix.
inline constexpr char kW1[] = "W1/tessmark";
inline constexpr char kW1Parse[] = "W1/libxml2-parse";
inline constexpr char kW2[] = "W2/tessmark";
inline constexpr char kW2Xslt[] = "W2/libxslt";
inline constexpr char kW2XPath[] = "W2/libxml2-xpath";
// The 10000 is plain text and does not follow kStreamCount; change the two together.
inline constexpr char kW3Many[] = "W3/tessmark-10000-streams";
inline constexpr char kW3One[] = "W3/tessmark-1-stream";
inline constexpr char kW4[] = "W4/tessmark";
inline constexpr char kW4Parse[] = "W4/libxml2-parse";
// The leading "threads/" keeps these apart from kW1 and kW2, so a filter on ^W1 leaves them out.
inline constexpr char kThreadsW1[] = "threads/W1/tessmark";
inline constexpr char kThreadsW2[] = "threads/W2/tessmark";
inline constexpr int kThreadCounts[] = {1, 2, 4, 8};

inline constexpr char kSourceMemory[] = "memory/source/tessmark";
inline constexpr char kSourceMemoryPeer[] = "memory/source/libxml2";
inline constexpr char kMarkupMemory[] = "memory/markup/tessmark";
inline constexpr char kMarkupMemoryPeer[] = "memory/markup/libxml2";
inline constexpr char kSoak[] = "memory/soak/tessmark";

} // namespace bench::names

#endif // TESSMARK_BENCH_WORKLOADNAMES_H
