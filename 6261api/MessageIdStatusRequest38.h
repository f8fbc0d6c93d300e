// A frame of type 0x38: the host asks for the state of an order it sent
// earlier, named by the message id of its 0x31 frame. The answer comes from
// the task-id keeper of the client API, which holds every mount and unmount
// the emulator started without waiting, under the task id "0x%x" of that
// message id.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MessageIdStatusResponse;

class MessageIdStatusRequest38 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x38;
    static constexpr std::size_t STATUS_MESSAGE_ID = 24;

    // Task statuses of the task-id keeper.
    static constexpr int TASK_UNKNOWN = 0;
    static constexpr int TASK_RUNNING = 3;
    static constexpr int TASK_SUCCESS = 5;
    static constexpr int TASK_FAILED = 6;
    static constexpr int TASK_CANCELLED = 7;

    // Completion codes of the answer.
    static constexpr byte CC_RUNNING = 0x03;
    static constexpr byte CC_COMPLETED = 0x00;
    static constexpr byte CC_CANCELLED = 0x23;
    static constexpr byte CC_FAILED = 0x40;

    // The category reported when no volume record gives one.
    static constexpr std::uint16_t UNKNOWN_CATEGORY = 0x012C;
    // Bytes of the keeper's volume name that are asked for.
    static constexpr std::size_t VOLUME_BUFFER_SIZE = 64;

    using LM6261Message::LM6261Message;

    // Answers with one status frame; always 0.
    int execute() override;

    std::uint32_t getStatusMessageId() const;

    // Format and completion code of the answer for a keeper status and, for
    // a failed task, the API status its server message translates to. A
    // task the keeper does not hold (or holds in no known state) has not
    // been seen to succeed, so it is answered as a failure rather than as a
    // success.
    static byte completionCodeFor(int status, int errorCode, byte& format);
    // The message code for the operation the keeper holds for the task.
    static byte messageCodeFor(int operation);
    // "0x%x" of a message id.
    static std::string taskIdOf(std::uint32_t messageId);

private:
    // Header byte, origin, destination and drive byte of this request, a new
    // message id for its host, and the id it asks about.
    void fillStatus(MessageIdStatusResponse& response, std::uint32_t askedId) const;
};
