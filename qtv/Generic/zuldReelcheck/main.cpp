/*
 * Runs zuldReelcheck on a ScsiTarget and exits with its result.
 */
#include "SCSITargetCommon.h"
#include "zuldReelcheck.h"

int main(int argc, char** argv)
{
    ScsiTarget target;
    return zuldReelcheck(argc, argv, target);
}
