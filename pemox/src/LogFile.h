/* Byte layout of the daemon's trace ring files, shared by the daemon that
 * writes them and the formatter that reads them: a 56-byte header at offset 0,
 * then `capacity` slots of 140-byte records. Numbers are 32-bit in the byte
 * order of the host. Compiles as C and as C++. */
#ifndef PEMOX_LOGFILE_H
#define PEMOX_LOGFILE_H

#include <stddef.h>
#include <stdint.h>

#define LOG_NAME_SIZE 32
#define LOG_TEXT_SIZE 132
#define LOG_FILE_HEADER_SIZE 56
#define LOG_RECORD_SIZE 140
/* At most this many ring files per trace target. */
#define LOG_MAX_FILES 10

typedef struct LogFileHeader {
    char name[LOG_NAME_SIZE]; /* target name, NUL-terminated */
    uint32_t createdSeconds;
    uint32_t createdMicroseconds;
    uint32_t count;     /* records in the file, at most capacity */
    uint32_t nextIndex; /* slot written next */
    uint32_t capacity;  /* record slots */
    uint32_t recordSize;
} LogFileHeader;

typedef struct LogRecord {
    uint32_t seconds;
    uint32_t microseconds;
    char text[LOG_TEXT_SIZE]; /* the trace line, NUL-terminated; the last byte is always 0 */
} LogRecord;

/* File offset of record slot i. */
#define LOG_RECORD_OFFSET(i) (LOG_FILE_HEADER_SIZE + (long)LOG_RECORD_SIZE * (long)(i))

#ifdef __cplusplus
#define LOG_FILE_ASSERT static_assert
#else
#define LOG_FILE_ASSERT _Static_assert
#endif

LOG_FILE_ASSERT(sizeof(LogFileHeader) == LOG_FILE_HEADER_SIZE, "header is 56 bytes");
LOG_FILE_ASSERT(offsetof(LogFileHeader, name) == 0, "name at 0");
LOG_FILE_ASSERT(offsetof(LogFileHeader, createdSeconds) == 32, "createdSeconds at 32");
LOG_FILE_ASSERT(offsetof(LogFileHeader, createdMicroseconds) == 36, "createdMicroseconds at 36");
LOG_FILE_ASSERT(offsetof(LogFileHeader, count) == 40, "count at 40");
LOG_FILE_ASSERT(offsetof(LogFileHeader, nextIndex) == 44, "nextIndex at 44");
LOG_FILE_ASSERT(offsetof(LogFileHeader, capacity) == 48, "capacity at 48");
LOG_FILE_ASSERT(offsetof(LogFileHeader, recordSize) == 52, "recordSize at 52");
LOG_FILE_ASSERT(sizeof(LogRecord) == LOG_RECORD_SIZE, "record is 140 bytes");
LOG_FILE_ASSERT(offsetof(LogRecord, seconds) == 0, "seconds at 0");
LOG_FILE_ASSERT(offsetof(LogRecord, microseconds) == 4, "microseconds at 4");
LOG_FILE_ASSERT(offsetof(LogRecord, text) == 8, "text at 8");

#undef LOG_FILE_ASSERT

#endif
