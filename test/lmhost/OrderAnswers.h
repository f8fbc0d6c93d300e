// The frames a host expects in answer to a library order, built from the
// 0x31 request frame it sent, for the tests of the orders in process and
// through the daemon alike.
#pragma once

#include "EbcdicTables.h"
#include "LmFrame.h"
#include "LmTestHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class OrderAnswers {
public:
    // The 48 bytes of an initial response to the request frame.
    static LmTestHost::Frame initialResponse(const LmTestHost::Frame& request, std::uint32_t id, std::uint8_t era,
                                             std::uint8_t modifier, const std::string& volser)
    {
        namespace I = LmFrame::InitialResponse;
        LmTestHost::Frame f = header(request, I::TYPE, I::NUM_BYTES, id);
        copy(request, LmFrame::MESSAGE_ID, f, I::PLF_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
        f[I::ERA_CODE] = era;
        f[I::MODIFIER] = modifier;
        putVolser(f, I::VOLSER, volser);
        return f;
    }

    // The 62 bytes of a mount- or demount-complete message for the request.
    static LmTestHost::Frame completion(std::uint8_t type, const LmTestHost::Frame& request, std::uint32_t id,
                                        std::uint8_t code, std::uint16_t category, const std::string& volser)
    {
        namespace C = LmFrame::Completion;
        LmTestHost::Frame f = header(request, type, C::NUM_BYTES, id);
        f[C::LENGTH + 1] = C::LENGTH_VALUE;
        f[C::LENGTH + 2] = C::LENGTH_TRAILER;
        f[C::MESSAGE_CODE] = type;
        copy(request, LmFrame::MESSAGE_ID, f, C::REQUEST_MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
        f[C::MESSAGE_FLAGS] = C::DEFAULT_MESSAGE_FLAGS;
        f[C::COMPLETION_CODE] = code;
        LmFrame::writeBigEndian(f.data() + C::VOLSER_CATEGORY, LmFrame::OrderBlock::CATEGORY_SIZE, category);
        putVolser(f, C::OPERATION_VOLSER, volser);
        putVolser(f, C::VISIBLE_VOLSER, volser);
        return f;
    }

private:
    // The header of an answer to the request: its origin, destination and
    // drive, the request's channel adapter, and the answer's own id.
    static LmTestHost::Frame header(const LmTestHost::Frame& request, std::uint8_t type, unsigned short numBytes,
                                    std::uint32_t id)
    {
        LmTestHost::Frame f(numBytes + LmFrame::NUM_BYTES_SIZE, 0);
        LmFrame::writeBigEndian(f.data() + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE, numBytes);
        f[LmFrame::HEADER] = LmFrame::HEADER_BYTE;
        copy(request, LmFrame::ORIGIN, f, LmFrame::ORIGIN, 1);
        copy(request, LmFrame::DESTINATION, f, LmFrame::DESTINATION, 1);
        f[LmFrame::TYPE] = type;
        copy(request, LmFrame::DRIVE, f, LmFrame::DRIVE, 1);
        LmFrame::writeBigEndian(f.data() + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, id);
        copy(request, LmFrame::OrderAnswer::CHANNEL_ADAPTER, f, LmFrame::OrderAnswer::CHANNEL_ADAPTER, 1);
        return f;
    }

    static void copy(const LmTestHost::Frame& from, std::size_t at, LmTestHost::Frame& to, std::size_t toAt,
                     std::size_t n)
    {
        std::copy(from.begin() + static_cast<long>(at), from.begin() + static_cast<long>(at + n),
                  to.begin() + static_cast<long>(toAt));
    }

    // At most six ASCII characters in EBCDIC, NULs after a shorter text.
    static void putVolser(LmTestHost::Frame& f, std::size_t at, const std::string& volser)
    {
        for (std::size_t i = 0; i < LmFrame::OrderBlock::VOLSER_SIZE && i < volser.size(); ++i) {
            f[at + i] = AsciiToEbcdic[static_cast<unsigned char>(volser[i])];
        }
    }
};
