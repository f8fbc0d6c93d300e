// What the end-to-end tests of the status family share beyond the mount
// family's fixture: the records of slots, drives, libraries and cartridge
// pages as the server stand-in answers them.
#pragma once

#include <string>
#include <vector>

#include "MountE2EFixture.h"

namespace statustest {

using mounttest::answer;
using mounttest::cartridgeRecord;
using mounttest::exact;
using mounttest::holds;
using mounttest::quoted;
using mounttest::Sent;

// A slot as the whole-object report lists it.
inline std::string slotRecord(const std::string& name, const std::string& pcl, const std::string& library = "LIB1")
{
    std::string s = "attrlist[";
    const std::vector<std::string> values = {"SID1",     name,   library, "LM1", "B1", "SG1",
                                             "ordinary", "CID1", pcl,     "",    "",   "0x08"};
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i ? " \"" : "\"") + values[i] + "\"";
    return s + "]";
}

inline std::string driveRecord(const std::string& name, const std::string& library, const std::string& pcl)
{
    return quoted({name, "IBM", "LTO9", "SN1", library, "DG1", pcl, "loaded", "false", "false",
                   "4",  "",    "",     "",    "",      "",    "",  "",       "",      ""});
}

inline std::string libraryRecord(const std::string& name, const std::string& needsAttention,
                                 const std::string& failureBlock = "")
{
    return quoted(
        {name, "LM1", "true", "false", "false", needsAttention, "", "", "", "", "", "", "", "", "", "", failureBlock});
}

// A cartridge of a cursor page.
inline std::string pageRecord(const std::string& pcl, const std::string& movedLast)
{
    return quoted({pcl, "2024-01-01 00:00:00.000", movedLast, "3", "2023-01-01 00:00:00.000", "UA2"});
}

inline std::string base64(const void* data, std::size_t size)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned v = bytes[i] << 16;
        if (i + 1 < size)
            v |= bytes[i + 1] << 8;
        if (i + 2 < size)
            v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// A rule that answers statements holding pattern with accepted and an
// error whose text holds the message id.
inline std::string refuse(const std::string& pattern, const std::string& id, bool once = false)
{
    return "on " + pattern + "\n" + (once ? "  once\n" : "") + "  accept\n  error loctext[\"" + id + "\"]\nend\n";
}

// The stand-in without its catalogue refuses a statement that ends in a
// bare word, as the audits do; here every audit the case does not answer
// itself succeeds.
class StatusE2E : public mounttest::MountE2E {
protected:
    void startWith(const std::string& script = "") { start(script + answer("^cpscan ", "")); }
};

} // namespace statustest
