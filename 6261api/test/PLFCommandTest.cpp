/*
 * Checks how an order block and the frame header around it become a command: which bytes give
 * which field, how the header's message id, destination and drive turn into a task id and a drive
 * index, and which class the factory builds for an order code. No server takes part. A case builds
 * a Carrier, whose request supplies the header, and hands the command a separate 18-byte block, so
 * header and block can be varied independently.
 */
#include "PLFCommand.h"

#include "PLFCommandFactory.h"
#include "PLFDemount02.h"
#include "PLFMount01.h"
#include "PLFRequest31.h"

#include "LmTestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using Frame = LmTestHost::Frame;

// The order of the two members matters: members are initialised as declared, and the request is
// built from the bytes of the frame, so the frame has to exist first.
struct Carrier {
    explicit Carrier(std::uint32_t messageId, std::uint8_t destination = 0, std::uint8_t drive = 0)
        : frame(LmTestHost::frame(0x31, Frame(44, 0), 1, destination, messageId, drive)),
          request(frame.data(), static_cast<unsigned>(frame.size()), "10.0.0.1", 1)
    {
    }
    Frame frame;
    PLFRequest31 request;
};

TEST(PLFCommand, BlockFieldsAreReadAtTheirBytes)
{
    // The serial is the six EBCDIC bytes from offset 3. Categories are big-endian from offset 9:
    // FF 10 gives 0xFF10, 01 00 gives 0x0100 and 02 01 gives 0x0201.
    const std::array<byte, 18> block = {0x01, 0x80, 0x07, 0xE5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1,
                                        0xFF, 0x10, 0x01, 0x00, 0x02, 0x01, 0,    0,    0};
    Carrier carrier(1);
    PLFCommand c(block.data(), static_cast<unsigned>(block.size()), &carrier.request);
    EXPECT_EQ(c.getOrder(), 0x01);
    EXPECT_EQ(c.getFlags(), 0x80);
    EXPECT_TRUE(c.messageRequired());
    EXPECT_EQ(c.getFormat(), 0x07);
    EXPECT_EQ(c.getVolserText(), "V00001");
    EXPECT_FALSE(c.isAnyVolume());
    EXPECT_EQ(c.getTargetCategory(), 0xFF10);
    EXPECT_EQ(c.getSourceCategory(), 0x0100);
    EXPECT_EQ(c.getAltSourceCategory(), 0x0201);
    EXPECT_EQ(c.getRequest(), &carrier.request);
}

TEST(PLFCommand, SixEbcdicBlanksAndNothingElseMeanAnyVolume)
{
    struct Case {
        std::array<byte, 6> volser;
        bool any;
        const char* text;
    };
    // The text ends at the first zero byte: E5 00 F1 gives "V" and the F1 is dropped. Five blanks
    // and a zero are no longer "any volume".
    const Case cases[] = {
        {{0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, true, "      "},
        {{0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C}, false, "@@@@@@"},
        {{0x40, 0x40, 0x40, 0x40, 0x40, 0x00}, false, "     "},
        {{0xE5, 0x00, 0xF1, 0x00, 0x00, 0x00}, false, "V"},
    };
    Carrier carrier(1);
    for (const Case& c : cases) {
        std::array<byte, 18> block{};
        std::copy(c.volser.begin(), c.volser.end(), block.begin() + 3);
        PLFCommand command(block.data(), 18, &carrier.request);
        EXPECT_EQ(command.isAnyVolume(), c.any) << c.text;
        EXPECT_EQ(command.getVolserText(), c.text);
    }
}

TEST(PLFCommand, TaskIdIsTheUnsignedMessageIdInHex)
{
    struct Case {
        std::uint32_t id;
        const char* taskId;
    };
    // The hex is not padded, so 0x01000005 loses its leading zero, and a set top bit must not make
    // the id negative.
    const Case cases[] = {
        {0x01000005u, "0x1000005"},
        {0, "0x0"},
        {0x81000001u, "0x81000001"},
        {0xFFFFFFFFu, "0xffffffff"},
    };
    const std::array<byte, 18> block{};
    for (const Case& c : cases) {
        Carrier carrier(c.id);
        PLFCommand command(block.data(), 18, &carrier.request);
        EXPECT_EQ(command.getTaskId(), c.taskId);
    }
}

TEST(PLFCommand, DriveIndexAddsDestinationAndDriveUnsigned)
{
    struct Case {
        std::uint8_t destination, drive;
        unsigned index;
    };
    // 0xFF + 0xFF must give 510: the sum neither wraps at a byte nor takes its operands as signed.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {3, 2, 5}, {0x80, 0x80, 256}, {0xFF, 0xFF, 510}};
    const std::array<byte, 18> block{};
    for (const Case& c : cases) {
        Carrier carrier(1, c.destination, c.drive);
        PLFCommand command(block.data(), 18, &carrier.request);
        EXPECT_EQ(command.getDriveIndex(), c.index);
    }
}

TEST(PLFCommandFactory, OrderCodeChoosesTheClass)
{
    struct Case {
        byte code;
        const std::type_info* type;
    };
    const Case cases[] = {
        {0x01, &typeid(PLFMount01)},
        {0x02, &typeid(PLFDemount02)},
        {0x00, nullptr},
        {0x04, nullptr},
        {0x19, nullptr},
        {0xFF, nullptr},
    };
    Carrier carrier(1);
    for (const Case& c : cases) {
        std::array<byte, 18> block{};
        block[0] = c.code;
        std::unique_ptr<PLFCommand> command(PLFCommandFactory().createCommand(block.data(), 18, &carrier.request));
        if (c.type == nullptr) {
            EXPECT_EQ(command, nullptr) << int(c.code);
        } else {
            ASSERT_NE(command, nullptr) << int(c.code);
            // typeid yields the dynamic type only for an object of polymorphic class; applied to
            // the pointer it would name the pointer's own type.
            const PLFCommand& made = *command;
            EXPECT_EQ(typeid(made), *c.type);
            EXPECT_EQ(command->getRequest(), &carrier.request);
        }
    }
}

TEST(PLFCommandFactory, EmptyBlockBuildsNothing)
{
    Carrier carrier(1);
    const byte code = 0x01;
    EXPECT_EQ(PLFCommandFactory().createCommand(nullptr, 18, &carrier.request), nullptr);
    EXPECT_EQ(PLFCommandFactory().createCommand(&code, 0, &carrier.request), nullptr);
}

} // namespace
