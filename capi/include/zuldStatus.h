/* Status values of the client API that it decides by itself; the values
 * taken from server message ids come from translateErrorCode. */
#ifndef ZULDSTATUS_H
#define ZULDSTATUS_H

enum {
    ZULD_INVALID_HANDLE = 0,
    ZULD_OK = 1,
    ZULD_INVALID_PARAMETER = 2,
    ZULD_COMMUNICATION_FAILURE = 3,
    ZULD_NOT_WELCOME = 5,
    ZULD_NOT_ACCEPTED = 6,
    ZULD_CANCELLED = 7,
    ZULD_SERVER_ERROR = 8,
    ZULD_VALUE_TRUNCATED = 9,
    ZULD_NOT_FOUND = 10,
    ZULD_INVALID_COUNT = 12,
    ZULD_INVALID_ARGUMENT = 13,
    ZULD_PRSD5_BUSY = 19,
    ZULD_NOT_UNIQUE = 26,
    ZULD_NOT_PLACED = 31,
    ZULD_ERASE_NOT_UNIQUE = 82,
    ZULD_LIBMON_RUNNING = 84,
    ZULD_LIBMON_NOT_RUNNING = 85,
    ZULD_LIBMON_START_FAILED = 86,
    ZULD_HEALTH_AUDIT_OK = 87,
    ZULD_NO_SELECTION_MARKER = 88
};

/* The lastError value left by an error answer to a waited-for request. */
#define ZULD_LAST_ERROR_SERVER 136

#endif
