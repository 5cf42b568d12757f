// The times the file system keeps for a file.
#ifndef TESSMARK_PLATFORM_FILETIMES_H
#define TESSMARK_PLATFORM_FILETIMES_H

#include <ctime>

namespace platform {

/// The last-modification and creation times of the file at the UTF-16
/// `path`. The creation time is the file's birth time where the file system
/// keeps one, else its modification time. False when the file's status
/// can't be read. Raises std::bad_alloc when the path can't be converted.
bool ReadFileTimes(const char16_t* path, std::time_t& modified, std::time_t& created);

} // namespace platform

#endif // TESSMARK_PLATFORM_FILETIMES_H
