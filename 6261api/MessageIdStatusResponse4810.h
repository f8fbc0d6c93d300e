// The message-id status response of an order that has ended (format 0x10):
// 47 bytes, with the completion details a completion message would carry.
#pragma once

#include "MessageIdStatusResponse.h"

#include <cstddef>
#include <cstdint>

class MessageIdStatusResponse4810 : public MessageIdStatusResponse {
public:
    static constexpr byte FORMAT = 0x10;
    static constexpr unsigned short NUM_BYTES = 45;

    static constexpr std::size_t AUDIT_TYPE = 29;
    static constexpr std::size_t COMPLETION_CODE = 30;
    static constexpr std::size_t OPERATION_FLAGS = 31;
    static constexpr std::size_t VOLSER_CATEGORY = 32;
    static constexpr std::size_t OPERATION_VOLSER = 34;
    static constexpr std::size_t VISIBLE_VOLSER = 40;
    static constexpr std::size_t VOLSER_SIZE = 6;
    // Hosts read 26 bytes from the length field on; the zero byte after
    // them is not counted.
    static constexpr std::uint16_t LENGTH_VALUE = 26;

    static_assert(FLAGS + 1 == AUDIT_TYPE, "the audit type follows the flags");
    static_assert(OPERATION_FLAGS + 1 == VOLSER_CATEGORY && VOLSER_CATEGORY + 2 == OPERATION_VOLSER,
                  "the host copies 16 bytes from the completion code on");
    static_assert(OPERATION_VOLSER + VOLSER_SIZE == VISIBLE_VOLSER, "the two serials follow each other");
    static_assert(VISIBLE_VOLSER + VOLSER_SIZE + 1 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE,
                  "one zero byte ends the frame");
    static_assert(LENGTH + LENGTH_VALUE + 1 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the length stops before it");

    // Message codes: the kind of completion message the ended order had.
    static constexpr byte MOUNT_COMPLETE = 0x20;
    static constexpr byte DEMOUNT_COMPLETE = 0x21;
    static constexpr byte EJECT_COMPLETE = 0x23;

    // Type, length 26 and the format.
    MessageIdStatusResponse4810();

    // Sets the count.
    int execute() override;

    void setAuditType(byte type);
    void setCompletionCode(byte code);
    byte getCompletionCode() const;
    void setOperationFlags(byte flags);
    void setVolserCategory(std::uint16_t category);
    // At most VOLSER_SIZE ASCII characters, up to the text's NUL.
    void setOperationVolser(const char* volser);
    void setVisibleVolser(const char* volser);
};
