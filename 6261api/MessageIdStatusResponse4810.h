// The message-id status response of an order that has ended (format 0x10):
// 47 bytes, with the completion details a completion message would carry.
#pragma once

#include "CompletionDetails.h"
#include "MessageIdStatusResponse.h"

#include <cstddef>
#include <cstdint>

class MessageIdStatusResponse4810
    : public MessageIdStatusResponse,
      public CompletionDetails<MessageIdStatusResponse4810, MessageIdStatusResponse::FLAGS + 2> {
public:
    static constexpr byte FORMAT = 0x10;
    static constexpr unsigned short NUM_BYTES = 45;

    static constexpr std::size_t AUDIT_TYPE = 29;
    // Hosts read 26 bytes from the length field on; the zero byte after
    // them is not counted.
    static constexpr std::uint16_t LENGTH_VALUE = 26;

    static_assert(FLAGS + 1 == AUDIT_TYPE, "the audit type follows the flags");
    static_assert(AUDIT_TYPE + 1 == COMPLETION_CODE, "the completion details follow the audit type");
    static_assert(VISIBLE_VOLSER + VOLSER_SIZE + 1 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE,
                  "one zero byte ends the frame");
    static_assert(LENGTH + LENGTH_VALUE + 1 == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the length stops before it");

    // Message codes: the kind of completion message the ended order had.
    static constexpr byte MOUNT_COMPLETE = LmFrame::Completion::MOUNT_COMPLETE;
    static constexpr byte DEMOUNT_COMPLETE = LmFrame::Completion::DEMOUNT_COMPLETE;
    static constexpr byte EJECT_COMPLETE = LmFrame::Completion::EJECT_COMPLETE;

    // Type, length 26 and the format.
    MessageIdStatusResponse4810();

    // Sets the count.
    int execute() override;

    void setAuditType(byte type);
};
