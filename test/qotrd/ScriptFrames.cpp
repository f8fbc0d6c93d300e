#include "ScriptFrames.h"

namespace ScriptFrames {

std::string frame(const std::string& typeAndDrive, const std::string& id, const std::string& body)
{
    return "send " + std::string(FIXED) + typeAndDrive + " " + id + " " + body + "\n";
}

std::string initResponse(const std::string& id, const std::string& lastMessageId)
{
    return frame("81FF", id, "C8D6E2E3C1404040 000000 01 01 000000000000000000000000000000 " + lastMessageId);
}

std::string newHostResponse(const std::string& id)
{
    return frame("81FF", id, "5C5C5C5C5C5C5C5C 000000 00 00 000000000000000000000000000000 00000000");
}

std::string attachmentPageOfOneDrive(const std::string& id)
{
    constexpr int RECORDS = 32;
    constexpr int RECORD_BYTES = 23;
    // ssid; type, model, serial and plant in EBCDIC; the bitmap of the
    // devices present; one reserved byte.
    std::string records = "01 F0F0F3F5F9F2 D1F1C1 F1F360F0F0C1F1F2 F1F3 1000 00 ";
    for (int k = 1; k < RECORDS; ++k) {
        records += std::string(2 * RECORD_BYTES, '0') + " ";
    }
    // Five reserved bytes lie between the request's id and the records.
    return frame("83FF", id, "@ID 0000000000 " + records);
}

std::string online(const std::string& id)
{
    return frame("54FF", id);
}

std::string libraryInformation(const std::string& id)
{
    // Bytes 20 to 38 unused, the data type at 39, the order's id at 40.
    return frame("02FF", id, "00000000000000000000000000000000000000 02 @ID 00");
}

std::string hexOf(const std::string& spaced)
{
    std::string text;
    for (char c : spaced) {
        if (c != ' ') {
            text += c;
        }
    }
    return text;
}

} // namespace ScriptFrames
