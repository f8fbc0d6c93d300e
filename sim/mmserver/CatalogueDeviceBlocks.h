// Device data that the server keeps for drives and libraries, made up from
// the catalogue's state when a fixture gives none, and sent as base64.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

class Catalogue;
struct Object;

std::string base64Encode(const std::vector<std::uint8_t>& bytes);

// The value of a generated attribute of a drive or a library (element and
// sense data, their times, capacity statistics); nullopt when the device
// has no such data.
std::optional<std::string> generatedDeviceValue(const Catalogue& catalogue, const Object& object,
                                                std::string_view attribute);

} // namespace catalogue
