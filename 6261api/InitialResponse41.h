// The initial response (type 0x41) with which every library order accepts
// or rejects itself: 48 bytes, the order's outcome in its ERA code.
#pragma once

#include "PathGroupResponse.h"

#include <cstddef>
#include <cstdint>

class InitialResponse41 : public PathGroupResponse {
public:
    static constexpr byte TYPE = 0x41;
    static constexpr unsigned short NUM_BYTES = 46;

    static constexpr std::size_t PLF_MESSAGE_ID = 20;
    static constexpr std::size_t ERA_CODE = 36;
    // The modifier is the first byte of the five-byte error code.
    static constexpr std::size_t MODIFIER = 37;
    static constexpr std::size_t ERROR_CODE = 37;
    static constexpr std::size_t ERROR_CODE_SIZE = 5;
    static constexpr std::size_t VOLSER = 42;
    static constexpr std::size_t VOLSER_SIZE = 6;

    static_assert(ERROR_CODE + ERROR_CODE_SIZE == VOLSER, "volume serial follows the error code");
    static_assert(VOLSER + VOLSER_SIZE == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the volume serial ends the frame");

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
