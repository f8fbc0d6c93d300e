/* What the test applications of liborv share: the one result line every
 * call prints, and text copied into the fixed fields of the records. */
#ifndef PEMOX_APP_STEPS_H
#define PEMOX_APP_STEPS_H

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* Prints the call's line; 0 when the call succeeded, else 1. */
static inline int report(const char* what, int rc, unsigned cc)
{
    printf("%s = %d errno %d cc %u\n", what, rc, rc == 0 ? 0 : errno, cc);
    fflush(stdout);
    return rc == 0 ? 0 : 1;
}

/* Text into a fixed field, cut at its size; the rest stays as it was. */
static inline void copyField(char* field, size_t size, const char* text)
{
    size_t length = strlen(text);
    memcpy(field, text, length < size ? length : size);
}

static inline void copyVolser(char* field, const char* volser)
{
    copyField(field, 6, volser);
}

#endif
