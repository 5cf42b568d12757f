// The cases of the cross-check between the Linux and the Windows builds: each
// a call a host makes, run alike through Tessmark.so and Tessmark.dll, whose
// answers compare.py sets side by side.
#ifndef TESSMARK_TESTS_CROSSCHECK_CROSSCHECKCASES_H
#define TESSMARK_TESTS_CROSSCHECK_CROSSCHECKCASES_H

#include <string>
#include <vector>

namespace crosscheck {

/// What a case asks of a new component.
enum class Call {
    Values,   // ResolveTaggedText in value mode (0)
    Captions, // ResolveTaggedText in caption mode (1)
    Validate, // ValidateMarkup
};

/// One stream the case's provider serves, each record a document.
struct Stream {
    std::u16string name;
    std::vector<std::u16string> records; // written in the platform's record encoding
};

struct CrossCheckCase {
    std::string name;
    Call call = Call::Values;
    std::u16string markup;
    std::vector<Stream> streams;
    /// The document path of the call; null when `hasDocPath` is false.
    std::u16string docPath;
    bool hasDocPath = false;
    /// Where the two builds are known to answer differently: the "What" cell
    /// of the README's row in "Differences on Windows"; empty when they agree.
    std::string difference;
};

/// Every case, each name once.
std::vector<CrossCheckCase> CrossCheckCases();

} // namespace crosscheck

#endif // TESSMARK_TESTS_CROSSCHECK_CROSSCHECKCASES_H
