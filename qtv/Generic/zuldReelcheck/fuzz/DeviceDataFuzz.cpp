// Feeds arbitrary device answers to the drive utilities' readers: log pages
// to the parameter walk and every page printer, blocks to the label verdict
// and the hex dump, sense bytes to the sense lines and driver records to the
// sense conversion. Each buffer is sized exactly, so any read beyond what
// the device returned is caught by the sanitizers.
#include "OrvDeviceDriver.h"
#include "OrvDriverRecords.h"
#include "commonUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The printers write to standard output; the fuzzer needs none of it.
    return std::freopen("/dev/null", "w", stdout) != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> page(data, data + size);
    unsigned char* p = page.empty() ? nullptr : page.data();
    const unsigned long n = static_cast<unsigned long>(page.size());
    typedef void (*Printer)(unsigned char*, unsigned long);
    static const Printer printers[] = {printWriteErrors,
                                       printReadErrors,
                                       printNonMediumErrors,
                                       printSequentialAccess,
                                       printSequentialAccessStkCapacity,
                                       printSubsystemStatistics,
                                       printBytesTransferred,
                                       printLtoCapacity,
                                       printTapeAlert};
    if (p != nullptr) {
        for (Printer printer : printers) {
            printer(p, n);
        }
        printQelLabel(p, n);
        dump_bytes(p, n < 1024 ? n : 1024, nullptr);
        printSenseError(p, n < 128 ? n : 128);
        if (n >= 128) {
            loadedCartridgeLabel(p, static_cast<int>(p[0] % 123), static_cast<int>(p[1] % 124) - 1, p[2]);
        }
    }
    if (size >= sizeof(orv_request_sense)) {
        orv_request_sense record;
        std::memcpy(&record, data, sizeof record);
        senseFromRecord(record);
    }
    return 0;
}
