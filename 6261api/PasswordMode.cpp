/*
 * Scans the security file in order and encodes the password of the first line that matches both
 * names. A file that cannot be opened and a search without a match are each traced, and both give
 * an empty string.
 */
#include "PasswordMode.h"

#include "LineReader.h"
#include "PasswordMask.h"
#include "zuldService.h"

#include <cstring>

std::string getEncodedPassword(const std::string& securityFile, const char* app, const char* ai, unsigned char mask)
{
    if (app == nullptr || ai == nullptr) {
        return "";
    }
    LineReader reader(securityFile, MAX_SECURITY_LINE);
    if (!reader.isOpen()) {
        Trace::getInstance()->write("Password mode: cannot open security file %s: %s", securityFile.c_str(),
                                    std::strerror(reader.error()));
        return "";
    }
    std::string line;
    bool tooLong = false;
    while (reader.next(line, tooLong)) {
        std::string client, instance, password;
        // An over-long line is passed over before any splitting, and the scan goes on with the
        // line after it.
        if (!tooLong && PasswordMask::splitPasswordLine(line, client, instance, password) && client == app &&
            instance == ai) {
            return PasswordMask::encodePassword(password, mask);
        }
    }
    Trace::getInstance()->write("Password mode: no entry for client %s instance %s in security file %s", app, ai,
                                securityFile.c_str());
    return "";
}
