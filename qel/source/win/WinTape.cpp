/*
 * Drives one tape unit through a single handle, which open must obtain before the other
 * operations. Results are 0 or a Windows error code.
 */
#include "WinTape.h"

#include "TapeName.h"

int WinTape::open(const std::string& device)
{
    // The drive is opened without sharing, so a handle still held here would block reopening it.
    close();
    if (TapeName::tapeNumber(device) < 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0;
}

int WinTape::rewind()
{
    return static_cast<int>(SetTapePosition(handle, TAPE_REWIND, 0, 0, 0, TRUE));
}

int WinTape::setVariableBlockSize()
{
    TAPE_SET_MEDIA_PARAMETERS media;
    // Zero selects variable-length blocks, so the length of each write sets the block's size.
    media.BlockSize = 0;
    return static_cast<int>(SetTapeParameters(handle, SET_TAPE_MEDIA_INFORMATION, &media));
}

int WinTape::writeBlock(const unsigned char* data, std::size_t length)
{
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(length), &written, nullptr)) {
        return static_cast<int>(GetLastError());
    }
    // A write that succeeds but falls short still counts as a fault.
    return written == length ? 0 : ERROR_WRITE_FAULT;
}

int WinTape::writeFilemarks(int count)
{
    return static_cast<int>(WriteTapemark(handle, TAPE_FILEMARKS, static_cast<DWORD>(count), TRUE));
}

void WinTape::close()
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}
