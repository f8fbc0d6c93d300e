/* The client interface compiles as C, with its layout checks, and its
 * functions and flags can be named from C. */
#include "orvatl.h"

int orvatlMountFromC(int descriptor, MountArg* mount)
{
    lib_debug = 0;
    mount->cc = CC_COMPLETE;
    return smc_open ? -1 : ioctl_orvatl(descriptor, MTIOCLM, mount);
}
