// The Unix-domain socket on which local clients send their requests.
#pragma once

#include "DaemonState.h"

#include <string>
#include <sys/types.h>

// The socket file's group: the group named by ZULD_SOCKET_GROUP, by default
// root's group. 0 with *group, or EINVAL for a name the system does not know.
int SocketGroup(gid_t* group, std::string* name);
// The listening descriptor, or -1 with errno (after its syslog line and trace).
int CreateClientListener(DaemonState& state);
// Serves one ready connection of the client listener.
void ServeClientListener(DaemonState& state);
