// Introducing this host to a library: the init request, the init response,
// the attachment configuration pages, and the take-offline message.
#pragma once

#include "DaemonState.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t READ_ATTACHMENT_LENGTH = 23;
constexpr std::uint32_t OFFLINE_LENGTH = 28;
// Init responses in a row that may ask for another init request.
constexpr std::uint8_t INIT_REPEATS_MAX = 3;

// 0 or an errno value.
int InitLibrary(DaemonState& state, Library& library);
// An init response that no init request of this daemon waits for.
void AsyncInitRequest(DaemonState& state, Library& library);
// frame: the whole received frame (count first), host name already as sent.
void Receive81(DaemonState& state, Library& library, UserCommand& init, std::uint8_t* frame, std::size_t length);
int SendReadAttachment(DaemonState& state, Library& library, UserCommand& command, std::uint8_t page);
void RequestAttachmentPage(DaemonState& state, Library& library, std::uint8_t page);
void AnswerAttachmentChange(DaemonState& state, Library& library);
void Send32(DaemonState& state, Library& library);
