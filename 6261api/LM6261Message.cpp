/*
 * Holds one frame in a fixed buffer and gives the derived messages their access to it. Requests
 * are copied in from received bytes, responses start zeroed and are filled field by field, with
 * numbers big-endian and text in EBCDIC. The width-based accessors check the field against the
 * buffer first. An answer leaves through sendAnswer, which finishes the response and hands it to
 * the request's host link, so setHostLink has to come before that.
 */
#include "LM6261Message.h"

#include "EbcdicTables.h"
#include "Utils.h"
#include "zuldService.h"

#include <cstdio>
#include <cstring>

LM6261Message::LM6261Message() : ipPort(0)
{
    std::memset(data, 0, sizeof data);
    ipHost[0] = '\0';
}

// Delegating to the default constructor zeroes the buffer first, so the fields beyond a short
// frame read as 0. A frame longer than DATA_SIZE is cut, and a null frame leaves the whole buffer
// zero.
LM6261Message::LM6261Message(const byte* frame, unsigned int length, const char* host, int port) : LM6261Message()
{
    if (frame != nullptr) {
        std::memcpy(data, frame, length < DATA_SIZE ? length : DATA_SIZE);
    }
    if (host != nullptr) {
        std::snprintf(ipHost, sizeof ipHost, "%s", host);
    }
    ipPort = port;
}

LM6261Message::~LM6261Message() = default;

int LM6261Message::execute()
{
    return 0;
}

int LM6261Message::postExecute(zuldDrive*, zuldVolume*, int, int)
{
    return 0;
}

std::uint32_t LM6261Message::getMessageId() const
{
    return LmFrame::readBigEndian(data + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE);
}

void LM6261Message::setMessageId(std::uint32_t id)
{
    LmFrame::writeBigEndian(data + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, id);
}

byte LM6261Message::getHeader() const
{
    return data[LmFrame::HEADER];
}
void LM6261Message::setHeader(byte b)
{
    data[LmFrame::HEADER] = b;
}
byte LM6261Message::getOrigin() const
{
    return data[LmFrame::ORIGIN];
}
void LM6261Message::setOrigin(byte b)
{
    data[LmFrame::ORIGIN] = b;
}
byte LM6261Message::getDestination() const
{
    return data[LmFrame::DESTINATION];
}
void LM6261Message::setDestination(byte b)
{
    data[LmFrame::DESTINATION] = b;
}
byte LM6261Message::getFormat() const
{
    return data[LmFrame::FORMAT];
}
void LM6261Message::setFormat(byte b)
{
    data[LmFrame::FORMAT] = b;
}
byte LM6261Message::getRequestPage() const
{
    return data[LmFrame::REQUEST_PAGE];
}
void LM6261Message::setRequestPage(byte b)
{
    data[LmFrame::REQUEST_PAGE] = b;
}
byte LM6261Message::getMaxPages() const
{
    return data[LmFrame::MAX_PAGES];
}
void LM6261Message::setMaxPages(byte b)
{
    data[LmFrame::MAX_PAGES] = b;
}
byte LM6261Message::getPartition() const
{
    return data[LmFrame::PARTITION];
}
void LM6261Message::setPartition(byte b)
{
    data[LmFrame::PARTITION] = b;
}
byte LM6261Message::getType() const
{
    return data[LmFrame::TYPE];
}
void LM6261Message::setType(byte b)
{
    data[LmFrame::TYPE] = b;
}
byte LM6261Message::getDrive() const
{
    return data[LmFrame::DRIVE];
}
void LM6261Message::setDrive(byte b)
{
    data[LmFrame::DRIVE] = b;
}
byte LM6261Message::getMessageIdHeader() const
{
    return data[LmFrame::MESSAGE_ID];
}
void LM6261Message::setMessageIdHeader(byte b)
{
    // This is the first, most significant byte of the message id, so setMessageId overwrites it
    // and has to be called before this setter, not after.
    data[LmFrame::MESSAGE_ID] = b;
}

unsigned short LM6261Message::getNumBytes() const
{
    return static_cast<unsigned short>(LmFrame::readBigEndian(data + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE));
}

void LM6261Message::setNumBytes(unsigned short n)
{
    LmFrame::writeBigEndian(data + LmFrame::NUM_BYTES, LmFrame::NUM_BYTES_SIZE, n);
}

void LM6261Message::setHostLink(HostLink* link)
{
    hostLink = link;
}

HostLink* LM6261Message::getHostLink() const
{
    return hostLink;
}

std::uint32_t LM6261Message::genMessageId() const
{
    // The origin byte selects the host whose next id is drawn; 0 means there is no link.
    return hostLink != nullptr ? hostLink->nextMessageId(getOrigin()) : 0;
}

const char* LM6261Message::getIPHost() const
{
    return ipHost;
}

int LM6261Message::getIPPort() const
{
    return ipPort;
}

byte* LM6261Message::getDataBuffer()
{
    return data;
}

const byte* LM6261Message::getDataBuffer() const
{
    return data;
}

bool LM6261Message::fieldFits(std::size_t offset, std::size_t width) const
{
    // Written as a subtraction because offset + width could wrap around for huge values; the first
    // test keeps the subtraction itself from wrapping.
    return offset <= DATA_SIZE && width <= DATA_SIZE - offset;
}

std::uint32_t LM6261Message::getUnsigned(std::size_t offset, std::size_t width) const
{
    // A field that is too wide or outside the buffer reads as 0, which the caller cannot tell from
    // a stored zero.
    if (width > sizeof(std::uint32_t) || !fieldFits(offset, width)) {
        return 0;
    }
    return LmFrame::readBigEndian(data + offset, width);
}

void LM6261Message::setUnsigned(std::size_t offset, std::size_t width, std::uint32_t value)
{
    if (width <= sizeof(std::uint32_t) && fieldFits(offset, width)) {
        LmFrame::writeBigEndian(data + offset, width, value);
    }
}

void LM6261Message::setEbcdicText(std::size_t offset, const char* ascii, std::size_t width)
{
    if (!fieldFits(offset, width)) {
        return;
    }
    // strnlen stops at width, so a longer text is cut and a text that fills the field needs no
    // terminator. Null counts as empty and clears the field.
    std::size_t n = ascii == nullptr ? 0 : strnlen(ascii, width);
    std::memset(data + offset, 0, width);
    if (n > 0) {
        std::memcpy(data + offset, ascii, n);
    }
    // Only the n copied characters are translated, leaving the padding as zero bytes: "ABC" in an
    // 8-byte field becomes three EBCDIC bytes and five zeros.
    convertToEbcdic(data + offset, static_cast<int>(n));
}

std::string LM6261Message::getAsciiText(std::size_t offset, std::size_t width) const
{
    if (!fieldFits(offset, width)) {
        return std::string();
    }
    std::string text(reinterpret_cast<const char*>(data + offset), width);
    convertToAscii(reinterpret_cast<byte*>(&text[0]), static_cast<int>(width));
    // The text ends at the first NUL after translation, so a padded field comes back without its
    // padding, and a full one at its whole width.
    return text.substr(0, std::strlen(text.c_str()));
}

void LM6261Message::fillResponseHeader(LM6261Message& response) const
{
    response.setHeader(LmFrame::HEADER_BYTE);
    response.setOrigin(getOrigin());
    response.setDestination(getDestination());
    // The id is drawn for the request's origin, not the response's. InitRequest80 fills its header
    // itself, since its answer carries an origin and id taken from the host table.
    response.setMessageId(genMessageId());
}

int LM6261Message::sendAnswer(LM6261Message& response) const
{
    // execute must run before the length is read, because the responses write their count there.
    // The count excludes its own field, so an init response with count 55 is sent as 57 bytes.
    response.execute();
    std::size_t length = response.getNumBytes() + LmFrame::NUM_BYTES_SIZE;
    // The count is a 16-bit value and may claim more than the buffer holds; sending that many
    // bytes would read past its end.
    if (length > DATA_SIZE) {
        Trace::getInstance()->write("sendAnswer:response of type 0x%x claims %zu bytes, more than the %zu it holds",
                                    response.getType(), length, DATA_SIZE);
        return -1;
    }
    if (hostLink == nullptr) {
        Trace::getInstance()->write("sendAnswer:response of type 0x%x to %s has no link to its host",
                                    response.getType(), ipHost);
        return -1;
    }
    return hostLink->send(response.getDataBuffer(), length, ipHost, ipPort);
}

void LM6261Message::convertToEbcdic(byte* buffer, int n)
{
    // Translation is in place and must be done once per field, since a second pass would translate
    // bytes that are already EBCDIC. A length of 0 or less does nothing.
    for (int i = 0; i < n; ++i) {
        buffer[i] = AsciiToEbcdic[buffer[i]];
    }
}

void LM6261Message::convertToAscii(byte* buffer, int n)
{
    for (int i = 0; i < n; ++i) {
        buffer[i] = EbcdicToAscii[buffer[i]];
    }
}

bool LM6261Message::isQuotableVolser(const char* volser)
{
    return Utils::isQuotable(volser);
}
