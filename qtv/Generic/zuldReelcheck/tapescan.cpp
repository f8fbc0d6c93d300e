// tapescan: lists the tape drives that Windows knows, one line per tape
// unit of the registry's SCSI device map. It takes no arguments, opens no
// device and always ends with status 0.
#include "DeviceMapWalker.h"

int main()
{
    openDeviceMapKey("HARDWARE\\DEVICEMAP\\Scsi");
    return 0;
}
