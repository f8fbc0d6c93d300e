// One root prefix for every fixed path of the daemon and its tools. With the
// environment variable ZULD_ROOT set to a folder R, a fixed path P becomes
// R followed by P ("/etc/orvatl.conf" becomes "R/etc/orvatl.conf"), so one
// value points a whole installation elsewhere; unset or empty, P stays.
#pragma once

#include <string>

// defaultPath is absolute ("/etc/orvatl.conf", "/var/log/").
std::string RootedPath(const std::string& defaultPath);

// A process that changes its directory makes a relative ZULD_ROOT absolute
// first, so that its paths and those of the programs it starts stay the
// same; 0, or an errno value when the folder cannot be resolved.
int AnchorRoot();
