// One library-manager frame together with the address of the host that sent
// it: the base of every request and response class. An object lives for one
// request.
#pragma once

#include "HostLink.h"
#include "LmFrame.h"
#include "zuldRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LM6261Message {
public:
    static constexpr std::size_t DATA_SIZE = LmFrame::CAPACITY;
    static constexpr std::size_t IP_HOST_SIZE = 256;

    // A frame of zero bytes: every byte a response does not set goes out as 0.
    LM6261Message();
    // Keeps the first min(length, DATA_SIZE) bytes of frame; the rest stays 0.
    LM6261Message(const byte* frame, unsigned int length, const char* host, int port);
    virtual ~LM6261Message();

    LM6261Message(const LM6261Message&) = delete;
    LM6261Message& operator=(const LM6261Message&) = delete;

    // Requests carry themselves out and send their answers; responses finish
    // their own frame (as a rule by setting numBytes).
    virtual int execute();
    // Turns a finished asynchronous server task into a completion message.
    virtual int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode);
    // Message ids are unsigned 32-bit: host ids of 128 and up fill bit 31.
    virtual std::uint32_t getMessageId() const;
    virtual void setMessageId(std::uint32_t id);

    byte getHeader() const;
    void setHeader(byte b);
    byte getOrigin() const;
    void setOrigin(byte b);
    byte getDestination() const;
    void setDestination(byte b);
    byte getFormat() const;
    void setFormat(byte b);
    byte getRequestPage() const;
    void setRequestPage(byte b);
    byte getMaxPages() const;
    void setMaxPages(byte b);
    byte getPartition() const;
    void setPartition(byte b);
    byte getType() const;
    void setType(byte b);
    byte getDrive() const;
    void setDrive(byte b);
    byte getMessageIdHeader() const;
    void setMessageIdHeader(byte b);

    unsigned short getNumBytes() const;
    void setNumBytes(unsigned short n);

    // The link over which this request answers its host; the caller keeps
    // it alive while the request lives. A request without one sends nothing.
    void setHostLink(HostLink* link);
    HostLink* getHostLink() const;

    // The next message id of the host this request came from (by its origin
    // byte), from the link; 0 without one.
    std::uint32_t genMessageId() const;

    const char* getIPHost() const;
    int getIPPort() const;
    byte* getDataBuffer();
    const byte* getDataBuffer() const;

    // Body fields for the derived classes. A field that does not lie wholly
    // inside the frame buffer reads as 0 or "" and is not written.
    std::uint32_t getUnsigned(std::size_t offset, std::size_t width) const;
    void setUnsigned(std::size_t offset, std::size_t width, std::uint32_t value);
    // Writes the first `width` characters of ascii (up to its NUL; the rest of
    // the field 0) converted to EBCDIC.
    void setEbcdicText(std::size_t offset, const char* ascii, std::size_t width);
    // The field converted to ASCII, up to its first NUL.
    std::string getAsciiText(std::size_t offset, std::size_t width) const;

    // Steps common to every answer. fillResponseHeader: header byte, this
    // request's origin and destination, and a new message id for its host.
    void fillResponseHeader(LM6261Message& response) const;
    // Lets the response finish its frame (its execute), then sends numBytes + 2
    // bytes over the link to this request's host at the LM port. Returns the
    // bytes sent, or -1 (traced); callers do not retry.
    int sendAnswer(LM6261Message& response) const;

    static void convertToEbcdic(byte* buffer, int n);
    static void convertToAscii(byte* buffer, int n);

    // A volume serial from a frame may go into a media-manager request only
    // when it cannot end the quoted value or the statement early; an order
    // with any other serial answers as for a volume the server does not know.
    static bool isQuotableVolser(const char* volser);

protected:
    byte data[DATA_SIZE];
    char ipHost[IP_HOST_SIZE];
    int ipPort;
    HostLink* hostLink = nullptr;

private:
    bool fieldFits(std::size_t offset, std::size_t width) const;
};
