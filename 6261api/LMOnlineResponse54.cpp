/*
 * Builds a frame of header alone: a count of 18 makes sendAnswer send 20 bytes.
 */
#include "LMOnlineResponse54.h"

LMOnlineResponse54::LMOnlineResponse54()
{
    setType(TYPE);
    setDrive(LmFrame::NO_DRIVE);
}

int LMOnlineResponse54::execute()
{
    setNumBytes(NUM_BYTES);
    return 0;
}
