// A frame of type 0x31: the host asks the library to perform the one
// library order in its 18-byte order block. The order object is made from
// the block for each call and answers the host itself; an order the
// emulator does not know is answered with ERA 0x29.
#pragma once

#include "LM6261Message.h"

#include <cstddef>

class CompletionResponse;
class SubsystemDataResponse;

class PLFRequest31 : public LM6261Message {
public:
    static constexpr byte TYPE = LmFrame::OrderRequest::TYPE;

    static constexpr std::size_t TAIL_FORMAT = LmFrame::OrderRequest::TAIL_FORMAT;
    static constexpr std::size_t TAIL_OPT1 = LmFrame::OrderRequest::TAIL_OPT1;
    static constexpr std::size_t TAIL_OPT2 = LmFrame::OrderRequest::TAIL_OPT2;
    static constexpr std::size_t TAIL_OPT3 = LmFrame::OrderRequest::TAIL_OPT3;
    static constexpr std::size_t PATH_GROUP_ID = LmFrame::OrderRequest::PATH_GROUP_ID;
    static constexpr std::size_t PATH_GROUP_ID_SIZE = LmFrame::OrderRequest::PATH_GROUP_ID_SIZE;
    static constexpr std::size_t CHANNEL_ADAPTER = LmFrame::OrderRequest::CHANNEL_ADAPTER;
    static constexpr std::size_t PLF_COMMAND = LmFrame::OrderRequest::ORDER_BLOCK;
    static constexpr std::size_t PLF_COMMAND_SIZE = LmFrame::OrderRequest::ORDER_BLOCK_SIZE;
    static constexpr std::size_t LAST_TAIL_FORMAT = LmFrame::OrderRequest::LAST_TAIL_FORMAT;
    static constexpr std::size_t CHANNEL_ADDRESS = LmFrame::OrderRequest::CHANNEL_ADDRESS;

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

    // The answers of this request's order, filled from the request: header
    // byte, origin and destination, a new message id for the host and the
    // channel adapter; a completion also the drive byte and this request's
    // message id as the order's, subsystem data this request's message id
    // as the order's.
    void fillCompletion(CompletionResponse& response) const;
    void fillSubsystemData(SubsystemDataResponse& response) const;
};
