// Translation of the server's message ids into API status codes.
#pragma once

// The status for an error response text: the first row of the message-id
// table (in table order, not text order) whose id occurs anywhere in str;
// 8 when none does.
int translateErrorCode(const char* str);
