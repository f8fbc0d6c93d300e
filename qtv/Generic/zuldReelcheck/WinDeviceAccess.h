// The one seam through which the Windows drive utilities reach devices.
// Chosen at link time: the products link the Win32 calls
// (WinDeviceAccessSystem.cpp), the -sim test builds link the device models.
// Every call keeps the Win32 convention: failure sets the thread's last
// error (GetLastError).
#pragma once

#include <windows.h>

namespace winDevice {

// CreateFileA for reading and writing, shared for reading and writing,
// open-existing, no flags; INVALID_HANDLE_VALUE on failure.
HANDLE open(const char* name);
// DeviceIoControl with one buffer as input and output.
BOOL control(HANDLE device, DWORD code, void* buffer, DWORD inSize, DWORD outSize, DWORD* returned);
BOOL read(HANDLE device, void* buffer, DWORD size, DWORD* transferred);
BOOL write(HANDLE device, const void* buffer, DWORD size, DWORD* transferred);
BOOL close(HANDLE device);

} // namespace winDevice
