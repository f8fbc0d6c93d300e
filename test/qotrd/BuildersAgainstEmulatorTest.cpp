// The daemon's frames read back by the emulator's own message classes: what
// one side builds, the other side decodes to the same fields.
#include "ControlMessageBuilders.h"
#include "MessageHeader.h"
#include "PlfOrderBuilders.h"

#include "InitRequest80.h"
#include "LM6261MessageFactory.h"
#include "PLFCommand.h"
#include "PLFRequest31.h"
#include "ReadConfigRequest82.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives each test a library, a command and a zeroed record to fill. A test writes its fields into
// the record, calls one builder, and reads the frame left in command back through decoded().
class BuildersAgainstEmulator : public ::testing::Test {
protected:
    BuildersAgainstEmulator()
    {
        // mkdir makes one level at a time, so /var has to come before /var/log.
        for (const char* folder : {"/etc", "/var", "/var/log"}) {
            mkdir((dir.path() + folder).c_str(), 0755);
        }
        std::strcpy(library.name, "lib1");
        std::strcpy(library.identifier, "HOSTA");
        library.hostId = 3;
        command.cuid = 1;
        command.dev = 0;
        // Points into the vector's storage, so a test may write into record but must not resize
        // it.
        command.record = record.data();
    }

    // The frame as it goes on the wire: count, then the frame from its header byte.
    std::vector<std::uint8_t> wire() const
    {
        const std::uint8_t* lm = command.frame + FRAME_OFFSET;
        // The + 2 takes in the count field at the front, which the number of bytes leaves out.
        return std::vector<std::uint8_t>(lm, lm + FrameNumBytes(command) + 2);
    }

    std::unique_ptr<LM6261Message> decoded()
    {
        // Kept in a member rather than a local, so the buffer stays alive while the test reads the
        // message made from it.
        bytes = wire();
        return std::unique_ptr<LM6261Message>(
            LM6261MessageFactory().createMessage(bytes.data(), static_cast<unsigned>(bytes.size()), "10.0.0.1", 6261));
    }

    TempDir dir;
    DaemonState state{DaemonOptions{}, DaemonPaths::under(dir.path())};
    Library library{};
    UserCommand command{};
    std::vector<std::uint8_t> record = std::vector<std::uint8_t>(1116, 0);
    std::vector<std::uint8_t> bytes;
};

TEST_F(BuildersAgainstEmulator, MountOrder)
{
    // The two bytes of each value differ, so a swapped order would show: 0x0123 would come back as
    // 0x2301.
    const std::uint16_t target = 0x0123, source = 0x4567;
    std::memcpy(record.data() + 16, &target, 2);
    std::memcpy(record.data() + 18, &source, 2);
    // Exactly six bytes are copied, without a terminator; the record is addressed by fixed
    // offsets, here 16, 18 and 20.
    std::memcpy(record.data() + 20, "VOL001", 6);
    BuildMount(state, library, command);
    auto message = decoded();
    // The cast checks which class the factory chose, and gives null for a null message as well, so
    // the assertion below covers both.
    auto* request = dynamic_cast<PLFRequest31*>(message.get());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getOrigin(), 3);
    EXPECT_EQ(request->getType(), 0x31);
    PLFCommand order(request->getPLFCommand(), PLFCommand::BLOCK_SIZE, request);
    EXPECT_EQ(order.getOrder(), 0x01);
    EXPECT_TRUE(order.messageRequired());
    EXPECT_EQ(order.getVolserText(), "VOL001");
    EXPECT_EQ(order.getTargetCategory(), target);
    EXPECT_EQ(order.getSourceCategory(), source);
}

TEST_F(BuildersAgainstEmulator, SetVolumeCategoryToEject)
{
    // Only the target category and the volser are set; the source category at offset 18 stays
    // zero.
    const std::uint16_t target = 0xFF10;
    std::memcpy(record.data() + 16, &target, 2);
    std::memcpy(record.data() + 20, "VOL002", 6);
    BuildLsvc(state, library, command);
    auto message = decoded();
    auto* request = dynamic_cast<PLFRequest31*>(message.get());
    ASSERT_NE(request, nullptr);
    PLFCommand order(request->getPLFCommand(), PLFCommand::BLOCK_SIZE, request);
    EXPECT_EQ(order.getOrder(), 0x03);
    EXPECT_TRUE(order.messageRequired());
    EXPECT_EQ(order.getVolserText(), "VOL002");
    EXPECT_EQ(order.getTargetCategory(), 0xFF10);
}

TEST_F(BuildersAgainstEmulator, InitRequestHostName)
{
    BuildInitRequest(state, library, command);
    auto message = decoded();
    auto* init = dynamic_cast<InitRequest80*>(message.get());
    ASSERT_NE(init, nullptr);
    // The five letters of "HOSTA" come back padded with blanks to eight characters.
    EXPECT_STREQ(init->getHost(), "HOSTA   ");
    EXPECT_EQ(init->getFormat(), 1);
    EXPECT_EQ(init->getRequestPage(), 6);
}

TEST_F(BuildersAgainstEmulator, ReadAttachmentPage)
{
    // The last argument is the page asked for and must come back as the request page; the origin
    // is the library's hostId, 3.
    BuildInitAttach(state, library, command, 2);
    auto message = decoded();
    auto* read = dynamic_cast<ReadConfigRequest82*>(message.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getRequestPage(), 2);
    EXPECT_EQ(read->getOrigin(), 3);
}

} // namespace
