// A frame of type 0x31: the host asks the library to perform the one
// library order in its 18-byte order block. The order object is made from
// the block for each call and answers the host itself; an order the
// emulator does not know is answered with ERA 0x29.
#pragma once

#include "LM6261Message.h"

#include <cstddef>

class PLFRequest31 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x31;

    static constexpr std::size_t TAIL_FORMAT = 20;
    static constexpr std::size_t TAIL_OPT1 = 21;
    static constexpr std::size_t TAIL_OPT2 = 22;
    static constexpr std::size_t TAIL_OPT3 = 23;
    static constexpr std::size_t PATH_GROUP_ID = 24;
    static constexpr std::size_t PATH_GROUP_ID_SIZE = 11;
    static constexpr std::size_t CHANNEL_ADAPTER = 35;
    static constexpr std::size_t PLF_COMMAND = 38;
    static constexpr std::size_t PLF_COMMAND_SIZE = 18;
    static constexpr std::size_t LAST_TAIL_FORMAT = 56;
    static constexpr std::size_t CHANNEL_ADDRESS = 60;

    static_assert(PATH_GROUP_ID + PATH_GROUP_ID_SIZE == CHANNEL_ADAPTER, "channel adapter follows the path group id");
    static_assert(PLF_COMMAND + PLF_COMMAND_SIZE == LAST_TAIL_FORMAT, "the tail follows the order block");
    static_assert(CHANNEL_ADDRESS < DATA_SIZE, "every field lies in the frame buffer");

    using LM6261Message::LM6261Message;

    // Runs the order; an unknown order is answered with ERA 0x29 and 0.
    int execute() override;
    // Lets the order send its completion message for the ended server task;
    // an unknown order sends nothing and gives 0.
    int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode) override;

    byte getTailFormat() const;
    byte getTailOpt1() const;
    byte getTailOpt2() const;
    byte getTailOpt3() const;
    const byte* getPathGroupId() const;
    // Copied into every response to this request.
    byte getChannelAdapter() const;
    const byte* getPLFCommand() const;
    const byte* getLastTailFormat() const;
    const byte* getChannelAddress() const;
};
