// qotrd: the control-point daemon that links this host to its tape
// libraries' library managers and serves local clients.
#include "DaemonOptions.h"
#include "DaemonRequestLink.h"
#include "DaemonState.h"
#include "PollLoop.h"
#include "RootPath.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    // The daemon changes to "/" while it starts; a relative root must still
    // mean the folder it meant at the start.
    AnchorRoot();
    DaemonState state(ParseOptions(argc, argv), DaemonPaths::rooted());
    DaemonRequestLink link;
    state.requestLink = &link;
    int exitStatus = 0;
    if (!StartDaemon(state, &exitStatus)) {
        return exitStatus;
    }
    return RunLoop(state);
}
