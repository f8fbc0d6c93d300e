// The daemon's error log: the system log, opened at start-up with ident "qotrd".
#pragma once

// Sends text (cut after 199 characters) with priority LOG_ERR as plain data;
// errno is the same afterwards as before.
void SyslogError(const char* text);
// Formats into the same bounded line first; for the many start-up texts.
void SyslogErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
