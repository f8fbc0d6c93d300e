// Reads the statements the media-manager server answers with: the statement
// kind and task id first, then, on request, the data of a final response.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "zuldRecords.h"
#include "zuldService.h"

class ResponseParser {
public:
    // Kinds of statement that getType answers.
    using Type = responsetype::Type;

    ResponseParser() = default;

    // 1 when the statement is one the client knows, 0 otherwise. text must
    // stay alive while its data is read: the parser keeps only the pointer.
    int parse(const char* text);
    int getType() const { return status; }
    std::string getTaskId() const { return taskId; }
    const char* getResponseData() const { return data; }

    // An "unacceptable" answer carries no task clause and leaves the previous
    // task id in place; callers that file answers by task must ask this first.
    bool hasTaskClause() const { return taskClause; }

    // Record lists: each fills at most max records from the data clauses of
    // the last statement and answers how many it filled.
    long parseCartridgeResponse(zuldCartridge* records, long max) const;
    long parseCartridgeGroupResponse(zuldCartridgeGroup* records, long max) const;
    long parseSlotGroupResponse(zuldSlotGroup* records, long max) const;
    long parseSlotResponse(zuldSlot* records, long max) const;
    long parseDriveResponse(zuldDrive* records, long max) const;
    long parseDMDriveResponse(zuldDMDrive* records, long max) const;
    long parseDriveManagerResponse(zuldDriveManager* records, long max) const;
    long parseLibraryResponse(zuldLibrary* records, long max) const;
    long parseVolumeResponse(zuldVolume* records, long max) const;
    long parseAttributeResponse(zuldAttributeFromCartridges* records, long max) const;
    long parseAttributeResponseDrive(zuldAttributeFromDrives* records, long max) const;
    long parseTaskResponse(zuldTask* records, long max) const;
    long parseMountResponse(zuldMount* records, long max) const;
    long parseApplicationResponse(zuldApplication* records, long max) const;
    long parseAiResponse(zuldAi* records, long max) const;
    long parseCGAResponse(zuldCGA* records, long max) const;
    long parseDGAResponse(zuldDGA* records, long max) const;
    long parsePRSD5Response(zuldPRSD5* records, long max) const;

    // Single records: 1 when filled, else 0.
    int parseDCAResponse(zuldDCA* dca) const;
    int parseMountStatsResponse(zuldStatsMount* stats) const;
    int parseUnmountStatsResponse(zuldStatsUnmount* stats) const;
    int parseAuditStatsResponse(zuldStatsAudit* stats) const;
    int parseEjectStatsResponse(zuldStatsEjectK48* stats) const;

    // The first value of the first text clause, read with base prefix.
    long parseNumberResponse() const;
    // Copies the first value into buffer (*len bytes); 1, 9 when it was cut
    // (*len then holds the value's length), 10 without data, 13 for a NULL
    // buffer or length.
    int parseSingleStringResponse(char* buffer, std::size_t* len) const;
    // Name/value pairs of the attribute list: 1, 10 without data or list, 19
    // for a name without value.
    int parseNameValue(std::map<std::string, std::string>& values) const;
    int parsePrivateTCEDResponse(pt_tced_page* page) const;
    int parseErrorResponse(zuldFailure* f) const;

private:
    bool response(const char* p);
    const char* task(const char* p);
    bool type(const char* p);
    static bool unacceptable(const char* p);
    static bool welcome(const char* p);
    static bool unwelcome(const char* p);

    int status = responsetype::TYPE_UNRECOGNISED;
    std::string taskId;
    const char* data = nullptr;
    bool taskClause = false;
};
