// Every record of the daemon comes from here, zeroed, so the state dump can
// report how many are alive.
#pragma once

#include <cerrno>
#include <new>
#include <type_traits>

class RecordAllocator {
public:
    // 0 with *record a zeroed record, or ENOMEM with *record null.
    template <class Record>
    int allocate(Record** record)
    {
        static_assert(std::is_trivial<Record>::value, "records are plain data, allocated zeroed");
        *record = new (std::nothrow) Record();
        if (*record == nullptr) {
            return ENOMEM;
        }
        ++live_;
        return 0;
    }

    template <class Record>
    void release(Record* record)
    {
        if (record != nullptr) {
            delete record;
            --live_;
        }
    }

    int live() const { return live_; }

private:
    int live_ = 0;
};
