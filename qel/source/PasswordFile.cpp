/*
 * Scans the password file for the first line whose client and instance both match exactly, and
 * returns its password encoded with the mask. Overlong or malformed lines are skipped.
 */
#include "PasswordFile.h"

#include "AgentLog.h"
#include "PasswordMask.h"

#include <fstream>

namespace PasswordFile {

std::string lookupPassword(const std::string& path, const std::string& client, const std::string& instance,
                           unsigned char mask)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AgentLog::logMessage("lookupPassword: cannot open the password file %s", path.c_str());
        return "";
    }
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string c;
        std::string i;
        std::string password;
        if (line.size() <= MAX_LINE && PasswordMask::splitPasswordLine(line, c, i, password) && c == client &&
            i == instance) {
            return PasswordMask::encodePassword(password, mask);
        }
    }
    return "";
}

} // namespace PasswordFile
