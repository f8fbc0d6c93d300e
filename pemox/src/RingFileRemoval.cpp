/*
 * Deletes the files of one folder whose names match the ring pattern, and goes on past a failure
 * so that one stubborn file does not keep the rest.
 */
#include "RingFileRemoval.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

namespace {

constexpr const char* RING_PATTERN = "*_atl.log";

} // namespace

int RemoveRingFiles(const std::string& logDirectory, FILE* err)
{
    DIR* folder = opendir(logDirectory.c_str());
    if (folder == nullptr) {
        // No folder means nothing to remove, which counts as success.
        if (errno == ENOENT) {
            return 0;
        }
        std::fprintf(err, "Error opening log folder %s: %s\n", logDirectory.c_str(), std::strerror(errno));
        return 1;
    }
    int result = 0;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        if (fnmatch(RING_PATTERN, entry->d_name, FNM_PERIOD) != 0) {
            continue;
        }
        // Relative to the folder: a name is never reached through a path
        // that has changed since the folder was opened.
        if (unlinkat(dirfd(folder), entry->d_name, 0) != 0 && errno != ENOENT) {
            std::fprintf(err, "Error removing logfile %s%s: %s\n", logDirectory.c_str(), entry->d_name,
                         std::strerror(errno));
            result = 1;
        }
        // Clears what a tolerated ENOENT or a reported failure left behind.
        errno = 0;
    }
    if (errno != 0) {
        std::fprintf(err, "Error reading log folder %s: %s\n", logDirectory.c_str(), std::strerror(errno));
        result = 1;
    }
    closedir(folder);
    return result;
}
