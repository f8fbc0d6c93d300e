// The 62-byte completion messages that follow an initial response once an
// order has ended: mount (0x20), demount (0x21), audit (0x22) and eject
// (0x23) complete share this layout and differ only in their type, the
// message code at byte 39 and the name of the setter of bytes 40-43.
#pragma once

#include "CompletionDetails.h"
#include "PathGroupResponse.h"
#include "zuldRecords.h"

#include <cstddef>
#include <cstdint>

class CompletionResponse : public PathGroupResponse,
                           public CompletionDetails<CompletionResponse, LmFrame::Completion::COMPLETION_CODE> {
public:
    static constexpr unsigned short NUM_BYTES = LmFrame::Completion::NUM_BYTES;

    static constexpr std::size_t LENGTH = LmFrame::Completion::LENGTH;
    static constexpr std::size_t MESSAGE_CODE = LmFrame::Completion::MESSAGE_CODE;
    static constexpr std::size_t REQUEST_MESSAGE_ID = LmFrame::Completion::REQUEST_MESSAGE_ID;
    static constexpr std::size_t MESSAGE_FLAGS = LmFrame::Completion::MESSAGE_FLAGS;
    static constexpr std::size_t ADD_COMPLETION_INFO = LmFrame::Completion::ADD_COMPLETION_INFO;

    static constexpr byte DEFAULT_MESSAGE_FLAGS = LmFrame::Completion::DEFAULT_MESSAGE_FLAGS;
    static constexpr byte LENGTH_VALUE = LmFrame::Completion::LENGTH_VALUE;

    // Completion codes.
    static constexpr byte CC_COMPLETED = 0x00;
    static constexpr byte CC_CANCELLED = 0x23;
    static constexpr byte CC_FAILED = 0x40;

    // Task statuses of the task-id keeper that end a task.
    static constexpr int TASK_SUCCESS = 5;
    static constexpr int TASK_CANCELLED = 7;

    // Sets the count.
    int execute() override;

    // Both serials and the category from the volume's name and group;
    // without a volume "@@@@@@" and category 0xFF00.
    void setVolume(const zuldVolume* volume);

    void setMessageFlags(byte flags);
    void setAddCompletionInfo(byte info);

    // The completion code of an ended task: 0x00 finished, 0x23 cancelled,
    // and for a failure the code the API status returnCode stands for, or
    // `otherwise` when it stands for none.
    static byte completionCode(int status, int returnCode, byte otherwise);

    // The message id of the order this completion answers.
    void setRequestMessageId(std::uint32_t id);

protected:
    CompletionResponse(byte type, byte messageCode);

    static_assert(VOLSER_CATEGORY == LmFrame::Completion::VOLSER_CATEGORY &&
                      OPERATION_VOLSER == LmFrame::Completion::OPERATION_VOLSER &&
                      VISIBLE_VOLSER == LmFrame::Completion::VISIBLE_VOLSER,
                  "the details stand where the frame layout has them");
};
