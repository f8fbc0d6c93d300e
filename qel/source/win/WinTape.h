// The label writer's tape drive through the Windows tape API.
#pragma once

#include "Platform.h"

#include <windows.h>

class WinTape : public TapeDevice {
public:
    ~WinTape() override { close(); }

    int open(const std::string& device) override;
    int rewind() override;
    int setVariableBlockSize() override;
    int writeBlock(const unsigned char* data, std::size_t length) override;
    int writeFilemarks(int count) override;
    void close() override;

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};
