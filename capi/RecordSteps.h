// One step per record kind: fills one record from the values of one data
// clause, from its first value's opening quote (start) to the clause end
// (nullptr when the clause is not closed). Each step zeroes the record
// first and answers whether it counts, that is whether the clause held
// enough values for the object.
#pragma once

#include "zuldRecords.h"

namespace recordsteps {

bool parseCartridgeData(const char* start, const char* end, zuldCartridge* c);
bool parseCartridgeGroupData(const char* start, const char* end, zuldCartridgeGroup* g);
bool parseSlotGroupData(const char* start, const char* end, zuldSlotGroup* g);
bool parseSlotData(const char* start, const char* end, zuldSlot* s);
bool parseDriveData(const char* start, const char* end, zuldDrive* d);
bool parseDMDriveData(const char* start, const char* end, zuldDMDrive* d);
bool parseDMData(const char* start, const char* end, zuldDriveManager* m);
bool parseLibraryData(const char* start, const char* end, zuldLibrary* l);
bool parseVolumeData(const char* start, const char* end, zuldVolume* v);
bool parseAttributeData(const char* start, const char* end, zuldAttributeFromCartridges* a);
bool parseAttributeDataDrive(const char* start, const char* end, zuldAttributeFromDrives* a);
bool parseTaskData(const char* start, const char* end, zuldTask* t);
bool parseMountData(const char* start, const char* end, zuldMount* m);
bool parseApplicationData(const char* start, const char* end, zuldApplication* a);
bool parseAiData(const char* start, const char* end, zuldAi* a);
bool parseCGAData(const char* start, const char* end, zuldCGA* g);
bool parseDGAData(const char* start, const char* end, zuldDGA* g);
bool parsePRSD5Data(const char* start, const char* end, zuldPRSD5* p);
bool parseDCAData(const char* start, const char* end, zuldDCA* d);
bool parseMountStatsData(const char* start, const char* end, zuldStatsMount* s);
bool parseUnmountStatsData(const char* start, const char* end, zuldStatsUnmount* s);
bool parseAuditStatsData(const char* start, const char* end, zuldStatsAudit* s);
bool parseEjectStatsData(const char* start, const char* end, zuldStatsEjectK48* s);

} // namespace recordsteps
