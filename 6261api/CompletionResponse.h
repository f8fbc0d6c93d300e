// The 62-byte completion messages that follow an initial response once an
// order has ended: mount (0x20), demount (0x21), audit (0x22) and eject
// (0x23) complete share this layout and differ only in their type, the
// message code at byte 39 and the name of the setter of bytes 40-43.
#pragma once

#include "PathGroupResponse.h"
#include "zuldRecords.h"

#include <cstddef>
#include <cstdint>

class PLFRequest31;

class CompletionResponse : public PathGroupResponse {
public:
    static constexpr unsigned short NUM_BYTES = 60;

    // Bytes 36-38 are constant: 0x00, then the number of bytes from byte 36
    // to the end of the frame, then 0x10.
    static constexpr std::size_t LENGTH = 36;
    static constexpr std::size_t MESSAGE_CODE = 39;
    static constexpr std::size_t REQUEST_MESSAGE_ID = 40;
    static constexpr std::size_t MESSAGE_FLAGS = 44;
    static constexpr std::size_t ADD_COMPLETION_INFO = 45;
    static constexpr std::size_t COMPLETION_CODE = 46;
    static constexpr std::size_t OPERATION_FLAGS = 47;
    static constexpr std::size_t VOLSER_CATEGORY = 48;
    static constexpr std::size_t OPERATION_VOLSER = 50;
    static constexpr std::size_t VISIBLE_VOLSER = 56;
    static constexpr std::size_t VOLSER_SIZE = 6;

    static constexpr byte DEFAULT_MESSAGE_FLAGS = 0x40;
    static constexpr byte LENGTH_VALUE = NUM_BYTES + LmFrame::NUM_BYTES_SIZE - LENGTH;

    static_assert(OPERATION_VOLSER + VOLSER_SIZE == VISIBLE_VOLSER, "the two serials follow each other");
    static_assert(VISIBLE_VOLSER + VOLSER_SIZE == NUM_BYTES + LmFrame::NUM_BYTES_SIZE, "the serial ends the frame");
    static_assert(LENGTH_VALUE == 0x1A, "hosts read 26 bytes from byte 36");

    // Completion codes.
    static constexpr byte CC_COMPLETED = 0x00;
    static constexpr byte CC_CANCELLED = 0x23;
    static constexpr byte CC_FAILED = 0x40;

    // Task statuses of the task-id keeper that end a task.
    static constexpr int TASK_SUCCESS = 5;
    static constexpr int TASK_CANCELLED = 7;

    // Sets the count.
    int execute() override;

    // Header byte, the request's origin, destination and drive byte, a new
    // message id for the request's host, the request's message id at bytes
    // 40-43 and its channel adapter.
    void fillFor(const PLFRequest31& request);
    // Both serials and the category from the volume's name and group;
    // without a volume "@@@@@@" and category 0xFF00.
    void setVolume(const zuldVolume* volume);

    void setMessageFlags(byte flags);
    void setAddCompletionInfo(byte info);
    void setCompletionCode(byte code);
    byte getCompletionCode() const;
    void setOperationFlags(byte flags);
    void setVolserCategory(std::uint16_t category);
    // At most VOLSER_SIZE ASCII characters, up to the text's NUL.
    void setOperationVolser(const char* volser);
    void setVisibleVolser(const char* volser);

    // The completion code of an ended task: 0x00 finished, 0x23 cancelled,
    // and for a failure the code the API status returnCode stands for, or
    // `otherwise` when it stands for none.
    static byte completionCode(int status, int returnCode, byte otherwise);

protected:
    CompletionResponse(byte type, byte messageCode);
    void setRequestMessageId(std::uint32_t id);
};
