/*
 * Reads the handle's last error when called, so call it before another request on that handle can
 * replace the error.
 */
#include "ServerErrorTrace.h"

#include "zuldService.h"

void traceServerError(ZULDHandle handle, int result, const std::string& what)
{
    Trace::getInstance()->write("Error (%d) %s: %d - %s ", result, what.c_str(), zuldGetLastError(handle),
                                zuldGetLastErrorString(handle));
}
