/*
 * Forwards each device call directly to its Win32 function, so results and the last error reach
 * the caller unchanged.
 */
#include "WinDeviceAccess.h"

namespace winDevice {

HANDLE open(const char* name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

BOOL control(HANDLE device, DWORD code, void* buffer, DWORD inSize, DWORD outSize, DWORD* returned)
{
    // The reply overwrites the request in the shared buffer, so callers must keep anything they
    // still need from it.
    return DeviceIoControl(device, code, buffer, inSize, buffer, outSize, returned, nullptr);
}

BOOL read(HANDLE device, void* buffer, DWORD size, DWORD* transferred)
{
    return ReadFile(device, buffer, size, transferred, nullptr);
}

BOOL write(HANDLE device, const void* buffer, DWORD size, DWORD* transferred)
{
    return WriteFile(device, buffer, size, transferred, nullptr);
}

BOOL close(HANDLE device)
{
    return CloseHandle(device);
}

} // namespace winDevice
