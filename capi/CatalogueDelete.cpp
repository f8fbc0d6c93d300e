#include "Request.h"
#include "zuldCatalogue.h"

extern "C" int zuldDeleteApplication(ZULDHandle h, const char* appName) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (appName == nullptr) return ZULD_INVALID_PARAMETER;
  Request r("delete");
  r.append(" type[Application] match[or(streq(Application.\"ApplicationName\" \"")
      .appendQuotable(appName)
      .append("\"))]");
  return r.finish().sendAndWait(h);
}

extern "C" int zuldDeleteAi(ZULDHandle h, const char* appName, const char* aiName) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (appName == nullptr || aiName == nullptr) return ZULD_INVALID_PARAMETER;
  Request r("delete");
  // The numbered instances "name:1", "name:2a" ... go with the instance.
  r.append(" type[Ai] match[and(or(regex(\"^")
      .appendQuotable(aiName)
      .append("(:[0-9].*)?$\" AI.\"AIName\" )) streq(AI.\"ApplicationName\" \"")
      .appendQuotable(appName)
      .append("\"))]");
  return r.finish().sendAndWait(h);
}

extern "C" int zuldDeleteDGA(ZULDHandle h, const char* dgName, const char* appName) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (dgName == nullptr || appName == nullptr) return ZULD_INVALID_PARAMETER;
  Request r("delete");
  r.append(
       " type[DriveGroupApplication] match[and(streq(DriveGroupApplication.\"ApplicationName\" \"")
      .appendQuotable(appName)
      .append("\") streq(DriveGroupApplication.\"DriveGroupName\" \"")
      .appendQuotable(dgName)
      .append("\"))]");
  return r.finish().sendAndWait(h);
}

extern "C" int zuldDeleteCGA(ZULDHandle h, const char* cgName, const char* appName) {
  if (h == nullptr) return ZULD_INVALID_HANDLE;
  if (cgName == nullptr || appName == nullptr) return ZULD_INVALID_PARAMETER;
  Request r("delete");
  r.append(
       " type[CartridgeGroupApplication] match[and(streq(CartridgeGroupApplication."
       "\"ApplicationName\" \"")
      .appendQuotable(appName)
      .append("\") streq(CartridgeGroupApplication.\"CartridgeGroupName\" \"")
      .appendQuotable(cgName)
      .append("\"))]");
  return r.finish().sendAndWait(h);
}
