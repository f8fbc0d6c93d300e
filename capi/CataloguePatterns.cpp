/*
 * Builds cartridge matches by PCL prefix; "A00" and "^A00" both give "^A00".
 */
#include "CatalogueInternal.h"

std::string pclPrefixPattern(const char* pcl)
{
    return pcl[0] == '^' ? std::string(pcl) : "^" + std::string(pcl);
}

std::string cartridgePrefixMatch(const char* pcl)
{
    return "regex(\"" + pclPrefixPattern(pcl) + "\" Cartridge.\"CartridgePCL\")";
}
