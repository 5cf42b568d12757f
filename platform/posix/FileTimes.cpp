// File times through statx, which reports the birth time where the file
// system keeps it.
#include "platform/FileTimes.h"
#include "platform/TextConversion.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace platform {

bool ReadFileTimes(const char16_t* path, std::time_t& modified, std::time_t& created) {
    if (!path)
        return false;
    const std::string narrowPath = ToNarrow(path);
    struct statx status {};
    if (statx(AT_FDCWD, narrowPath.c_str(), 0, STATX_MTIME | STATX_BTIME, &status) != 0)
        return false;
    if (!(status.stx_mask & STATX_MTIME))
        return false;
    modified = static_cast<std::time_t>(status.stx_mtime.tv_sec);
    created = (status.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(status.stx_btime.tv_sec)
                                              : modified;
    return true;
}

} // namespace platform
