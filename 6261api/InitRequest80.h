// A frame of type 0x80: a host library driver introduces itself by its
// 8-character name. The answer assigns it its one-byte host id and the
// message id to continue from; a host known from an earlier init continues
// above the last id it was given.
#pragma once

#include "LM6261Message.h"

#include <cstddef>

class InitRequest80 : public LM6261Message {
public:
    static constexpr byte TYPE = 0x80;

    static constexpr std::size_t FEATURE_FLAGS = LmFrame::REQUEST_PAGE;
    static constexpr std::size_t HOST = 20;
    static constexpr std::size_t HOST_SIZE = 8;
    static constexpr std::size_t HOST_EC = 28;
    static constexpr std::size_t LIB_EC = 29;
    static constexpr std::size_t COMPAT_EC = 30;

    static_assert(HOST + HOST_SIZE == HOST_EC, "the EC levels follow the host name");

    // A returning host's message ids continue this far above the last one
    // recorded for it, past any answer that was under way when it went.
    static constexpr std::uint32_t RESUME_GAP = 16;

    // The host name is converted to ASCII in place.
    InitRequest80(const byte* frame, unsigned int length, const char* host, int port);

    // Answers with the init response; always 0.
    int execute() override;

    // The host name in ASCII, at most 8 characters (up to a NUL byte of the
    // field).
    const char* getHost() const;
    byte getFeatureFlags() const;
    byte getHostEC() const;
    byte getLibEC() const;
    byte getCompatEC() const;

private:
    char hostName[HOST_SIZE + 1];
};
