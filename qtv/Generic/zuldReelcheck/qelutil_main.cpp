/*
 * Passes the command line to zuldQelutil and exits with its result.
 */
#include "zuldQelutil.h"

int main(int argc, char** argv)
{
    return zuldQelutil(argc, argv);
}
