// Which device names the label writer may open: the tape devices of the
// Windows device namespace, \\.\TapeN (the server may write the slashes
// either way). Anything else, a file path above all, is refused.
#pragma once

#include <string>

namespace TapeName {

// The drive number of a tape device name, or -1 for any other name.
int tapeNumber(const std::string& device);

} // namespace TapeName
