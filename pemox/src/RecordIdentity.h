// Traces and the state dump name a record by the low 32 bits of its
// address, so that one record reads the same in both.
#pragma once

#include <cstdint>

inline unsigned RecordIdentity(const void* record)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(record) & 0xFFFFFFFFu);
}
