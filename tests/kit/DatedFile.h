// A temporary file with a chosen modification time, for the file-time fields.
#ifndef TESSMARK_TESTS_KIT_DATEDFILE_H
#define TESSMARK_TESTS_KIT_DATEDFILE_H

#include <ctime>
#include <string>

namespace testkit {

class DatedFile {
public:
    /// Creates an empty file in /tmp whose modification time is `modified`.
    explicit DatedFile(std::time_t modified);
    ~DatedFile();
    DatedFile(const DatedFile&) = delete;
    DatedFile& operator=(const DatedFile&) = delete;

    /// Empty when the file could not be made.
    const std::string& Path() const { return path_; }
    /// The modification time as "%c" formats it in the local time.
    std::u16string ModifiedText() const;

private:
    std::string path_;
    std::time_t modified_;
};

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_DATEDFILE_H
