// The driver's records of this build are its 64-bit forms; both forms'
// sizes and offsets are asserted in the header itself.
#include "SmcDriverRecords.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangerDriverRecords, ThisBuildUsesThe64BitForms)
{
    // Stops here on a build with other pointers, where the numbers below would not apply.
    ASSERT_EQ(sizeof(void*), 8u);
    // An ioctl code carries its record's size: 0x20 here is the 32 bytes checked below, and 0x10
    // in the next code is 16. A changed layout therefore changes the code as well.
    EXPECT_EQ(SMC_ELEMENT_STATUS, 0x40204307u);
    EXPECT_EQ(SMC_DRIVE_IDS, 0x80104322u);
    EXPECT_EQ(SMC_CONTROL_PATHS, 0x8A884325u);
    EXPECT_EQ(sizeof(smc_element_status), 32u);
    EXPECT_EQ(offsetof(smc_element_status, drives), 24u);
    EXPECT_EQ(sizeof(smc_drive_ids), 16u);
    EXPECT_EQ(offsetof(smc_drive_ids, records), 8u);
    EXPECT_EQ(offsetof(smc_control_paths, paths), 8u);
    EXPECT_EQ(offsetof(smc_control_paths, paths[1]), 8u + 168u);
    EXPECT_EQ(offsetof(smc_control_paths, paths[1].in_use), 8u + 168u + 96u);
}

TEST(ChangerDriverRecords, The32BitFormsKeepTheirOffsets)
{
    EXPECT_EQ(sizeof(smc_element_status_32), 16u);
    EXPECT_EQ(offsetof(smc_element_status_32, drives), 12u);
    EXPECT_EQ(offsetof(smc_drive_ids_32, records), 4u);
    // The second path starts one 160-byte path after the 4-byte head; the 64-bit form has 168 and
    // 8.
    EXPECT_EQ(offsetof(smc_control_paths_32, paths[1].in_use), 4u + 160u + 92u);
    EXPECT_EQ(sizeof(smc_control_paths_32), 2564u);
}

TEST(ChangerDriverRecords, SenseFieldsComeFromTheirBytes)
{
    smc_request_sense sense{};
    // The expected key 5 is the upper half of 0x5F. The lower half is all ones, so letting it in
    // would change the result.
    sense.data[2] = 0x5F;
    sense.data[16] = 0x3B;
    sense.data[17] = 0x0E;
    EXPECT_EQ(smc_sense_key(&sense), 5u);
    EXPECT_EQ(smc_sense_asc(&sense), 0x3Bu);
    EXPECT_EQ(smc_sense_ascq(&sense), 0x0Eu);
}

} // namespace
