// The 16 bytes in which a host learns how an ended order went: completion
// code, operation flags, the volume's category and its two serials. The
// completion messages and the message-id status response of format 0x10
// carry them at different places; Message is the class that carries them,
// At the place of the completion code in its frame.
#pragma once

#include "LM6261Message.h"

#include <cstddef>
#include <cstdint>

template <class Message, std::size_t At>
class CompletionDetails {
public:
    static constexpr std::size_t COMPLETION_CODE = At;
    static constexpr std::size_t OPERATION_FLAGS = At + 1;
    static constexpr std::size_t VOLSER_CATEGORY = At + 2;
    static constexpr std::size_t VOLSER_CATEGORY_SIZE = 2;
    static constexpr std::size_t OPERATION_VOLSER = At + 4;
    static constexpr std::size_t VOLSER_SIZE = 6;
    static constexpr std::size_t VISIBLE_VOLSER = OPERATION_VOLSER + VOLSER_SIZE;
    static constexpr std::size_t SIZE = VISIBLE_VOLSER + VOLSER_SIZE - At;

    static_assert(SIZE == 16, "hosts copy 16 bytes from the completion code on");

    void setCompletionCode(byte code) { message().getDataBuffer()[COMPLETION_CODE] = code; }
    void setOperationFlags(byte flags) { message().getDataBuffer()[OPERATION_FLAGS] = flags; }
    void setVolserCategory(std::uint16_t category)
    {
        message().setUnsigned(VOLSER_CATEGORY, VOLSER_CATEGORY_SIZE, category);
    }
    // At most VOLSER_SIZE ASCII characters, up to the text's NUL.
    void setOperationVolser(const char* volser) { message().setEbcdicText(OPERATION_VOLSER, volser, VOLSER_SIZE); }
    void setVisibleVolser(const char* volser) { message().setEbcdicText(VISIBLE_VOLSER, volser, VOLSER_SIZE); }

private:
    Message& message() { return static_cast<Message&>(*this); }
};
