/*
 * Writes tape blocks and filemarks to an image file through one stdio stream. open must succeed
 * before the other operations, which otherwise return NOT_A_TAPE; 0 means success throughout.
 */
#include "FileTape.h"

#include "TapeName.h"

#include <cerrno>

int FileTape::open(const std::string& device)
{
    close();
    int number = TapeName::tapeNumber(device);
    if (number < 0 || folder.empty()) {
        return NOT_A_TAPE;
    }
    path = folder + "/" + imageName(number);
    // The drive must exist, as a tape device must.
    file = std::fopen(path.c_str(), "r+b");
    // errno may be 0 after a failed fopen, and returning it then would read as success.
    return file != nullptr ? 0 : (errno != 0 ? errno : NOT_A_TAPE);
}

int FileTape::rewind()
{
    if (file == nullptr) {
        return NOT_A_TAPE;
    }
    // freopen closes the old stream even when it fails, so its result must replace file in both
    // cases.
    file = std::freopen(path.c_str(), "w+b", file);
    return file != nullptr ? 0 : errno;
}

int FileTape::writeLength(unsigned length)
{
    // Lowest byte first on each host: a length of 512 is stored as 00 02 00 00.
    unsigned char bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                              static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    return std::fwrite(bytes, 1, 4, file) == 4 ? 0 : errno;
}

int FileTape::writeBlock(const unsigned char* data, std::size_t length)
{
    if (file == nullptr) {
        return NOT_A_TAPE;
    }
    int rc = writeLength(static_cast<unsigned>(length));
    if (rc == 0 && std::fwrite(data, 1, length, file) != length) {
        rc = errno;
    }
    return rc;
}

int FileTape::writeFilemarks(int count)
{
    if (file == nullptr) {
        return NOT_A_TAPE;
    }
    for (int i = 0; i < count; ++i) {
        int rc = writeLength(FILEMARK);
        if (rc != 0) {
            return rc;
        }
    }
    // Also pushes out the blocks written before, even when count is 0.
    return std::fflush(file) == 0 ? 0 : errno;
}

void FileTape::close()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}
