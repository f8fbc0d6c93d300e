// libFuzzer target: every request of the changer path against a changer
// driver whose answers are the fuzzer's bytes (any result, any record
// contents: counts, identifier lengths, path counts, flags, sense). The
// library must stay inside the records it passes, whatever the driver says.
#include "SmcOperations.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs one request code per input through ioctl_smc, on a DeviceIo that touches no real device.
// Byte 0 picks the code, byte 1 bounds how many of the next bytes seed the caller's record, and
// the remainder answers the ioctls. Those answers are taken in call order through one cursor, so
// an input gives the same answers to the same calls. Counts reported by the element-info ioctl are
// kept, and a later status ioctl fills its arrays by them.
class FuzzedDriver : public DeviceIo {
public:
    FuzzedDriver(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int open(const char*, int) override { return 3; }
    ssize_t read(int, void*, std::size_t) override { return -1; }
    int close(int) override { return 0; }

    int ioctl(int, unsigned long request, void* argument) override
    {
        // take() gives 0 once the input is used up, and 0 % 8 is 0, so from then on each ioctl
        // fails, with EIO.
        if (take() % 8 == 0) {
            errno = take() % 2 == 0 ? EIO : ENOMEM;
            return -1;
        }
        switch (request) {
        case SMC_ELEMENT_INFO:
            fill(argument, sizeof(smc_element_info));
            // Counts are small enough to keep each run quick.
            info_ = *static_cast<smc_element_info*>(argument);
            // The reduced counts, 0 to 39, go both to the caller and into info_, so the status
            // arrays are filled to the size the caller was told.
            for (std::uint16_t* count : {&info_.robot_count, &info_.slot_count, &info_.ie_count, &info_.drive_count}) {
                *count = static_cast<std::uint16_t>(*count % 40);
            }
            *static_cast<smc_element_info*>(argument) = info_;
            return 0;
        case SMC_ELEMENT_STATUS: {
            const smc_element_status& s = *static_cast<const smc_element_status*>(argument);
            fillArray(s.robots, info_.robot_count);
            fillArray(s.slots, info_.slot_count);
            fillArray(s.ies, info_.ie_count);
            fillArray(s.drives, info_.drive_count);
            return 0;
        }
        case SMC_DRIVE_IDS: {
            const smc_drive_ids& ids = *static_cast<const smc_drive_ids*>(argument);
            fillArray(ids.records, ids.count);
            return 0;
        }
        case SMC_INIT_ELEMENT_STATUS:
        case SMC_TEST_UNIT_READY:
        case SMC_MOVE_MEDIUM:
            return 0;
        default:
            if (SMC_REQUEST_SIZE(request) != 0 && argument != nullptr) {
                fill(argument, SMC_REQUEST_SIZE(request));
            }
            return 0;
        }
    }

private:
    std::uint8_t take() { return at_ < size_ ? data_[at_++] : 0; }

    void fill(void* record, std::size_t length)
    {
        std::uint8_t* bytes = static_cast<std::uint8_t*>(record);
        for (std::size_t i = 0; i < length; ++i) {
            bytes[i] = take();
        }
    }

    // A zero address means there is no array to fill, and no input is used for it. A count of 39
    // writes 39 * 52 = 2028 bytes.
    void fillArray(smc_pointer array, std::size_t count)
    {
        if (array != 0) {
            fill(reinterpret_cast<void*>(static_cast<std::uintptr_t>(array)), count * 52);
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    smc_element_info info_{};
};

const unsigned CODES[] = {MTIOCLM, MTIOCLDM,  MTIOCLSVC,  MTIOCLA,    MTIOCLQ,  MTIOCLRC,      MTIOCLRSC,    MTIOCLSDC,
                          MTIOCLC, MTIOCLSCA, MTIOCLQMID, MTIOCLADDR, MTIOCLEW, MTIOCLDEVINFO, MTIOCLDEVLIST};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    // Sized for DevInfoArg, the largest record among the codes in CODES, and kept between runs,
    // which is why it is cleared below.
    static std::vector<std::uint8_t> record(sizeof(DevInfoArg));
    const unsigned code = CODES[data[0] % (sizeof CODES / sizeof CODES[0])];
    const std::size_t length = std::min<std::size_t>(code >> 16, record.size());
    // The caller's record: its first bytes from the input (volser, numbers, sub-command).
    std::fill(record.begin(), record.end(), 0);
    // With size 100, data[1] 50 and MTIOCLM (length 76), given is 50 and the driver gets the last
    // 48 bytes.
    const std::size_t given = std::min<std::size_t>(std::min<std::size_t>(data[1], size - 2), length);
    std::memcpy(record.data(), data + 2, given);
    FuzzedDriver driver(data + 2 + given, size - 2 - given);
    liborv::ioctl_smc(driver, 3, code, record.data());
    return 0;
}
