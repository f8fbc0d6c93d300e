// A tape drive kept in image files, for the builds without tape drives: the
// device \\.\TapeN is the file tapeN.img in a folder. The image holds each
// block as a 4-byte little-endian length and its bytes, each filemark as the
// length 0xFFFFFFFF; rewinding starts the image again.
#pragma once

#include "Platform.h"

#include <cstdio>
#include <string>

class FileTape : public TapeDevice {
public:
    static constexpr unsigned FILEMARK = 0xFFFFFFFFu;
    // The error code for a name that is not a tape device (ERROR_FILE_NOT_FOUND).
    static constexpr int NOT_A_TAPE = 2;

    explicit FileTape(std::string folder) : folder(std::move(folder)) {}
    ~FileTape() override { close(); }

    int open(const std::string& device) override;
    int rewind() override;
    int setVariableBlockSize() override { return file != nullptr ? 0 : NOT_A_TAPE; }
    int writeBlock(const unsigned char* data, std::size_t length) override;
    int writeFilemarks(int count) override;
    void close() override;

    static std::string imageName(int number) { return "tape" + std::to_string(number) + ".img"; }

private:
    int writeLength(unsigned length);

    std::string folder;
    std::string path;
    std::FILE* file = nullptr;
};
