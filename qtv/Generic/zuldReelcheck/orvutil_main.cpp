/*
 * Runs zuldOrvutil on the system's device layer and exits with its result.
 */
#include "DeviceIo.h"
#include "zuldOrvutil.h"

int main(int argc, char** argv)
{
    return zuldOrvutil(argc, argv, systemDeviceIo());
}
