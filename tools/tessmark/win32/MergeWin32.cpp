// tessmark.exe has no merge yet, nor the lookup warnings: both read the
// documents with libxml2 (its records reader and XPath), which the Windows
// build does not carry. render works as before, without those warnings.
#include "../Commands.h"
#include "../Console.h"
#include "../LookupCheck.h"

namespace tessmark::cli {

int RunMerge(const Options&) {
    PrintError("merge is not available in tessmark.exe; run it on Linux");
    return kExitFailure;
}

void SourceDocuments::FreeDoc::operator()(_xmlDoc*) const {}
SourceDocuments::~SourceDocuments() = default;
void SourceDocuments::Adopt(_xmlDoc*) {}
void SourceDocuments::Parse(std::string_view) {}
void SourceDocuments::ParseBlob(std::string_view) {}

LookupCheck::LookupCheck(const std::u16string&, std::string name) : name_(std::move(name)) {}

std::vector<std::string> LookupCheck::Check(const DocumentsOf&, bool) const {
    return {};
}

} // namespace tessmark::cli
