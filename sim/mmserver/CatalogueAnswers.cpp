#include "CatalogueAnswers.h"

namespace catalogue {

namespace {

// The message ranges the clients tell apart: 10xx mount, 11xx unmount,
// 12xx allocation, 2xxx library placement.
const MessageSpec messages[] = {
    {Message::NothingFound, "VRZ1401E", "No object matches the request"},
    {Message::BadRequest, "VRZ1402E", "The request cannot be carried out as written"},
    {Message::ObjectExists, "VRZ1302E", "The object exists already"},
    {Message::NoSuchGroup, "VRZ1002E", "The group does not exist"},
    {Message::VolumeUnavailable, "VRZ1003E", "The volume is not available"},
    {Message::DriveUnusable, "VRZ1005E", "The drive is disabled or broken"},
    {Message::NoFreeDrive, "VRZ1017E", "No drive is free for the mount"},
    {Message::SourceEmpty, "VRZ1016E", "The source element is empty"},
    {Message::DestinationFull, "VRZ1015E", "The destination element is full"},
    {Message::NotMounted, "VRZ1109E", "Nothing is mounted there"},
    {Message::NotCancellable, "VRZ1112E", "The task has gone too far to be cancelled"},
    {Message::CartridgeHasVolume, "VRZ1204E", "The cartridge holds a volume"},
    {Message::CartridgeTaken, "VRZ1205E", "The cartridge is allocated already"},
    {Message::VolumeMounted, "VRZ1207E", "The volume is mounted"},
    {Message::VolumeExists, "VRZ1210E", "A volume of that name exists already"},
    {Message::NoFreeSlot, "VRZ2904E", "No free slot can take the cartridge"},
};

// Values go between double quotes; the clients read a backslash as taking
// the next character, and the agent ends a string at a line break.
std::string quote(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
    }
    return out + "\"";
}

std::string clause(const char* name, const std::vector<std::string>& values)
{
    std::string out = name;
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += quote(values[i]);
    }
    return out + "]";
}

} // namespace

const MessageSpec& messageSpec(Message m)
{
    for (const auto& def : messages)
        if (def.message == m)
            return def;
    return messages[1];
}

// ["id" "id text"] carries the message where the agent reads it (the
// second value); the message clause's loctext is what makes the client API
// look for failure details.
std::string errorText(Message m, const std::string& detail)
{
    const MessageSpec& def = messageSpec(m);
    std::string text = std::string(def.text) + (detail.empty() ? "" : ": " + detail);
    return clause("", {def.id, std::string(def.id) + " " + text}) + " message[" + clause("id", {def.id}) + " " +
           clause("loctext", {"EN", text}) + "]";
}

std::string textClause(const std::vector<std::string>& values)
{
    return clause("text", values);
}

std::string attrlistClause(const std::vector<std::string>& values)
{
    return clause("attrlist", values);
}

std::string joinClauses(const std::vector<std::string>& clauses)
{
    std::string out;
    for (const auto& c : clauses)
        out += (out.empty() ? "" : " ") + c;
    return out;
}

} // namespace catalogue
