#include "PLFSetDeviceCategory0C.h"

#include "InitialResponse41.h"
#include "PLFRequest31.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstdio>

std::uint16_t PLFSetDeviceCategory0C::getFillCategory() const
{
    return getBlockUnsigned16(FILL_CATEGORY);
}

std::uint16_t PLFSetDeviceCategory0C::getMountCategory() const
{
    return getBlockUnsigned16(MOUNT_CATEGORY);
}

int PLFSetDeviceCategory0C::execute()
{
    const PLFRequest31& request = *plfRequest;
    InitialResponse41 response;
    prepareInitialResponse(response);
    byte era = InitialResponse41::ERA_ACCEPTED;

    ZULDInterface zuld;
    if (!connectServer(zuld)) {
        era = InitialResponse41::ERA_NOT_CONNECTED;
    }
    std::printf("Origin: %d, Dest: %d, Drive: %d - 0x%x:0x%x\n", request.getOrigin(), request.getDestination(),
                request.getDrive(), static_cast<unsigned int>(getFillCategory()),
                static_cast<unsigned int>(getMountCategory()));
    // The report is all that is kept of the order; a daemon's output that
    // goes to a file would otherwise hold it back until the buffer fills.
    std::fflush(stdout);
    zuld.disconnect();
    return answer(response, era);
}
