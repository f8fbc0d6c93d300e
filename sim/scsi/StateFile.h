// A device's saved state in a file of its own, changed under an exclusive
// lock, so separate processes (and threads) see one device.
#pragma once

#include "ScsiDevice.h"

#include <functional>
#include <string>

// Loads the device of `kind` from `path` (a missing or empty file gives
// the kind's default device), runs `change` on it and saves it back.
// Throws std::runtime_error naming the path for a file that cannot be
// opened, read or written, or a state that cannot be read.
void changeDeviceState(const std::string& kind, const std::string& path,
                       const std::function<void(ScsiDevice&)>& change);

// The device of `kind` loaded from the text `before` of the file `path`,
// changed by `change`, saved again: the text to write back, the same text
// when nothing changed. Throws std::runtime_error naming the path for a
// state that cannot be read.
std::string changedDeviceState(const std::string& kind, const std::string& path, const std::string& before,
                               const std::function<void(ScsiDevice&)>& change);
