/*
 * Has Windows allocate the message buffer, copies it into a string and trims the end.
 */
#include "SystemMessage.h"

#include <windows.h>

std::string systemMessageText(unsigned long errorCode)
{
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, errorCode, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // On failure the pointer stays null, which yields an empty string and which LocalFree accepts.
    std::string message(text != nullptr ? text : "", text != nullptr ? length : 0);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}
