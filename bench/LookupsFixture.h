// W2's fixture, shared by its benchmarks and the memory probes: a component
// with the 1 MB source document cached and the letter with six lookups
// resolved once, checked against libxslt and libxml2.
#ifndef TESSMARK_BENCH_LOOKUPSFIXTURE_H
#define TESSMARK_BENCH_LOOKUPSFIXTURE_H

#include "WorkloadFixtures.h"
#include "WorkloadHost.h"

#include <string>
#include <vector>

namespace bench {

/// The source document's text, made once.
const std::string& SourceText();
/// The letter with lookups, made once.
const std::vector<workload::Piece>& LookupLetter();

/// A new component that serves the source, with the letter as its mark-up;
/// nothing resolved yet. Returns "" when ready, else what went wrong.
std::string StartLookups(HostedComponent& hosted);
/// StartLookups, then one resolution of the letter (fetching the source),
/// checked against the peers.
std::string PrepareLookups(HostedComponent& hosted);

} // namespace bench

#endif // TESSMARK_BENCH_LOOKUPSFIXTURE_H
