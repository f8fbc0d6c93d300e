/*
 * Holds the names and bus address of a device model: setting takes them from saved lines,
 * savedNames and savedAddress write them back, and putNames lays the names out for inquiry data.
 */
#include "ModelIdentity.h"

#include "ModelBytes.h"
#include "StateText.h"

#include <cstdio>

bool ModelIdentity::setting(const std::vector<std::string>& w, const std::string& line)
{
    const std::string& key = w[0];
    if (key == "vendor") {
        vendor = StateText::rest(line);
    } else if (key == "product") {
        product = StateText::rest(line);
    } else if (key == "revision") {
        revision = StateText::rest(line);
    } else if (key == "address") {
        StateText::require(w, 4, line);
        address = {static_cast<int>(StateText::number(w[1], line)), static_cast<int>(StateText::number(w[2], line)),
                   static_cast<int>(StateText::number(w[3], line)), static_cast<int>(StateText::number(w[4], line))};
    } else {
        // Not an error: the caller goes on to try the line as one of its own settings.
        return false;
    }
    return true;
}

std::string ModelIdentity::savedNames() const
{
    return "vendor " + vendor + "\nproduct " + product + "\nrevision " + revision + "\n";
}

std::string ModelIdentity::savedAddress() const
{
    char line[80];
    std::snprintf(line, sizeof line, "address %d %d %d %d\n", address.host, address.channel, address.id, address.lun);
    return line;
}

// Appends 28 bytes, so the caller must already have put exactly 8 header bytes into `data`.
void ModelIdentity::putNames(std::vector<unsigned char>& data) const
{
    ModelBytes::padded(data, vendor, 8);
    ModelBytes::padded(data, product, 16);
    ModelBytes::padded(data, revision, 4);
}
