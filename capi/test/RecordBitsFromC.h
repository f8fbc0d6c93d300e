/* The bit fields of the public records as a C program sees them. */
#ifndef RECORDBITSFROMC_H
#define RECORDBITSFROMC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecordBit {
    const char* name;   /* record type and field path */
    size_t recordSize;  /* sizeof the record */
    size_t offset;      /* the byte that holds the field */
    unsigned char mask; /* the bits of that byte the field covers */
    void (*set)(void* record, unsigned value);
    unsigned (*get)(const void* record);
} RecordBit;

const RecordBit* recordBitsFromC(size_t* count);

#ifdef __cplusplus
}
#endif

#endif
