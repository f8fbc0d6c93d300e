/*
 * Walks a registry tree by mutual recursion: one function opens a key, hands it to the other and
 * closes it afterwards, while the other calls back for each subkey. A key's string values are
 * collected into one unit, which then decides whether there is a line to print. Each level keeps
 * its key open until its whole subtree is done.
 */
#include "DeviceMapWalker.h"

#include "SystemMessage.h"
#include "TapeUnitValues.h"

#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kKeyNameLimit = 255;
constexpr DWORD kValueNameLimit = 16383;
constexpr DWORD kValueDataLimit = 16383;

// A string value's text: its data up to the first NUL, which the registry
// does not promise to store.
std::string stringOf(const std::vector<char>& data, DWORD size)
{
    // Six bytes holding "Tape0" and a NUL give "Tape0"; without a NUL, find returns npos and
    // substr keeps everything.
    std::string text(data.data(), size);
    return text.substr(0, text.find('\0'));
}

} // namespace

void openDeviceMapKey(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    walkDeviceMapKey(path, key);
    RegCloseKey(key);
}

// The key stays owned by the caller and is not closed here.
void walkDeviceMapKey(const std::string& path, HKEY key)
{
    DWORD subkeyCount = 0;
    DWORD valueCount = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD index = 0; index < subkeyCount; ++index) {
        char name[kKeyNameLimit + 1];
        // Reset on every pass, because the call replaces the buffer size with the length of the
        // name it stored.
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            openDeviceMapKey(path + "\\" + std::string(name, nameLength));
        }
    }
    if (valueCount == 0) {
        return;
    }

    // Created only after the subkeys are done, so the two 16 KB buffers are not held at every
    // level of the recursion.
    TapeUnitValues unit;
    std::vector<char> valueName(kValueNameLimit + 1);
    std::vector<char> data(kValueDataLimit);
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(valueName.size());
        if (RegEnumValueA(key, index, valueName.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            continue;
        }
        DWORD type = REG_NONE;
        // Also an in-out size; data longer than the buffer fails the query, is reported and
        // skipped.
        DWORD size = kValueDataLimit;
        LONG status =
            RegQueryValueExA(key, valueName.data(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status != ERROR_SUCCESS) {
            std::printf("error:%ld, %s\n", status, systemMessageText(static_cast<DWORD>(status)).c_str());
            continue;
        }
        if (type == REG_SZ) {
            unit.storeString(std::string(valueName.data(), nameLength), stringOf(data, size));
        }
    }
    // Asked only after the loop, since the line may depend on several values that come in no fixed
    // order.
    if (std::optional<std::string> line = unit.outputLine()) {
        std::fputs(line->c_str(), stdout);
    }
}
