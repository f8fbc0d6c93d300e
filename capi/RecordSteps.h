// One step per record kind: fills one record from the values of one data
// clause, from its first value's opening quote (start) to the clause end
// (nullptr when the clause is not closed; or left to the step, which
// finds it while it reads the values). Each step zeroes the record
// first and answers whether it counts, that is whether the clause held
// enough values for the object.
#pragma once

#include "ClauseWalker.h"
#include "zuldRecords.h"

namespace recordsteps {

bool parseCartridgeData(const char* start, ClauseEnd end, zuldCartridge* c);
bool parseCartridgeGroupData(const char* start, ClauseEnd end, zuldCartridgeGroup* g);
bool parseSlotGroupData(const char* start, ClauseEnd end, zuldSlotGroup* g);
bool parseSlotData(const char* start, ClauseEnd end, zuldSlot* s);
bool parseDriveData(const char* start, ClauseEnd end, zuldDrive* d);
bool parseDMDriveData(const char* start, ClauseEnd end, zuldDMDrive* d);
bool parseDMData(const char* start, ClauseEnd end, zuldDriveManager* m);
bool parseLibraryData(const char* start, ClauseEnd end, zuldLibrary* l);
bool parseVolumeData(const char* start, ClauseEnd end, zuldVolume* v);
bool parseAttributeData(const char* start, ClauseEnd end, zuldAttributeFromCartridges* a);
bool parseAttributeDataDrive(const char* start, ClauseEnd end, zuldAttributeFromDrives* a);
bool parseTaskData(const char* start, ClauseEnd end, zuldTask* t);
bool parseMountData(const char* start, ClauseEnd end, zuldMount* m);
bool parseApplicationData(const char* start, ClauseEnd end, zuldApplication* a);
bool parseAiData(const char* start, ClauseEnd end, zuldAi* a);
bool parseCGAData(const char* start, ClauseEnd end, zuldCGA* g);
bool parseDGAData(const char* start, ClauseEnd end, zuldDGA* g);
bool parsePRSD5Data(const char* start, ClauseEnd end, zuldPRSD5* p);
bool parseDCAData(const char* start, ClauseEnd end, zuldDCA* d);
bool parseMountStatsData(const char* start, ClauseEnd end, zuldStatsMount* s);
bool parseUnmountStatsData(const char* start, ClauseEnd end, zuldStatsUnmount* s);
bool parseAuditStatsData(const char* start, ClauseEnd end, zuldStatsAudit* s);
bool parseEjectStatsData(const char* start, ClauseEnd end, zuldStatsEjectK48* s);

} // namespace recordsteps
