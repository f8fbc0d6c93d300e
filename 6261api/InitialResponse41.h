// The initial response (type 0x41) with which every library order accepts
// or rejects itself: 48 bytes, the order's outcome in its ERA code.
#pragma once

#include "PathGroupResponse.h"

#include <cstddef>
#include <cstdint>

class InitialResponse41 : public PathGroupResponse {
public:
    static constexpr byte TYPE = LmFrame::InitialResponse::TYPE;
    static constexpr unsigned short NUM_BYTES = LmFrame::InitialResponse::NUM_BYTES;

    static constexpr std::size_t PLF_MESSAGE_ID = LmFrame::InitialResponse::PLF_MESSAGE_ID;
    static constexpr std::size_t ERA_CODE = LmFrame::InitialResponse::ERA_CODE;
    static constexpr std::size_t MODIFIER = LmFrame::InitialResponse::MODIFIER;
    static constexpr std::size_t ERROR_CODE = LmFrame::InitialResponse::ERROR_CODE;
    static constexpr std::size_t ERROR_CODE_SIZE = LmFrame::InitialResponse::ERROR_CODE_SIZE;
    static constexpr std::size_t VOLSER = LmFrame::InitialResponse::VOLSER;
    static constexpr std::size_t VOLSER_SIZE = LmFrame::InitialResponse::VOLSER_SIZE;

    // ERA codes of the library orders.
    static constexpr byte ERA_ACCEPTED = 0x00;
    static constexpr byte ERA_CATEGORY_REFUSED = 0x27;
    static constexpr byte ERA_NOT_SUPPORTED = 0x29;
    static constexpr byte ERA_SERVER_REFUSED = 0x40;
    static constexpr byte ERA_NOT_CONNECTED = 0x62;
    static constexpr byte ERA_VOLUME_NOT_FOUND = 0x66;
    static constexpr byte ERA_NO_CATEGORY_VOLUME = 0x67;
    static constexpr byte ERA_DRIVE_EMPTY = 0x68;
    // Modifiers that go with ERA 0x27.
    static constexpr byte MODIFIER_TARGET_CATEGORY = 0x21;
    static constexpr byte MODIFIER_SOURCE_CATEGORY = 0x63;

    InitialResponse41();

    // Finishes the frame; every other field is set before.
    int execute() override;

    void setPLFMessageId(std::uint32_t id);
    void setERACode(byte era);
    byte getERACode() const;
    void setModifier(byte modifier);
    void setErrorCode(const byte* code);
    // Exactly VOLSER_SIZE ASCII bytes, NULs included, so that a serial taken
    // from a request goes back out byte for byte.
    void setVolser(const char* volser);
};
