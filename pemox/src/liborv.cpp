// open_orvatl, close_orvatl and ioctl_orvatl: each call one connection to
// the daemon with one header, its reply and, for a request, its record.
#include "ClientRequestTable.h"
#include "OrvSocket.h"
#include "SmcOperations.h"
#include "orvatl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int lib_debug = 0;
int smc_open = 0;

namespace {

constexpr const char* CHANGER_MARK = "ORVchanger";
// A changer's descriptor is its special file's descriptor moved above every
// descriptor the daemon hands out (below 2^28), so each call finds its own
// path by the descriptor it carries, whatever was opened since.
constexpr int CHANGER_DESCRIPTOR_BASE = 0x40000000;
constexpr const char* DEVICE_DIRECTORY = "/dev/";

bool isChanger(int descriptor)
{
    return descriptor >= CHANGER_DESCRIPTOR_BASE;
}

void debugLine(const char* format, const char* text, int value)
{
    if (lib_debug) {
        if (text != nullptr) {
            std::printf(format, text);
        } else {
            std::printf(format, value);
        }
        std::fflush(stdout);
    }
}

int openChanger(const char* name)
{
    std::string path = name;
    if (path.compare(0, std::strlen(DEVICE_DIRECTORY), DEVICE_DIRECTORY) != 0) {
        path = DEVICE_DIRECTORY + path;
    }
    const int fd = liborv::open_smc(systemDeviceIo(), path.c_str());
    if (fd < 0) {
        return -1;
    }
    if (fd >= CHANGER_DESCRIPTOR_BASE) {
        liborv::close_smc(systemDeviceIo(), fd);
        errno = EMFILE;
        return -1;
    }
    smc_open = 1;
    return CHANGER_DESCRIPTOR_BASE + fd;
}

ClientRequestHeader header(std::uint8_t op, int descriptor)
{
    ClientRequestHeader request{};
    request.op = op;
    request.descriptor = descriptor;
    request.clientPid = static_cast<std::int32_t>(getpid());
    return request;
}

// Writes the header and reads the reply on a connection of its own; 0 or
// the failed transfer's errno value.
int exchangeHeader(const ClientRequestHeader& request, HeaderReply* reply)
{
    const int fd = liborv::OpenSocket();
    if (fd < 0) {
        return EIO;
    }
    int error = liborv::WriteFD(fd, reinterpret_cast<const char*>(&request), sizeof request);
    if (error == 0) {
        error = liborv::ReadFD(fd, reply, sizeof *reply);
    }
    close(fd);
    return error;
}

// The number after "/zmf" (or "/ZMF") as atoi reads it; the name is cut at
// the slash. -1 when the name carries no ZMF number.
int takeZmfNumber(char* name)
{
    char* mark = std::strstr(name, "/zmf");
    if (mark == nullptr) {
        mark = std::strstr(name, "/ZMF");
    }
    if (mark == nullptr) {
        return -1;
    }
    const int number = std::atoi(mark + 4);
    *mark = '\0';
    return number;
}

// The caller's record need not be aligned.
void setCc(char* cc, std::uint32_t value)
{
    std::memcpy(cc, &value, sizeof value);
}

} // namespace

extern "C" int open_orvatl(const char* name)
{
    if (name == nullptr) {
        errno = EFAULT;
        return -1;
    }
    debugLine("open_orvatl: Library %s\n", name, 0);
    smc_open = 0;
    if (std::strstr(name, CHANGER_MARK) != nullptr) {
        return openChanger(name);
    }
    // A longer name would be cut into the name of another library.
    if (std::strlen(name) > ORV_LIBRARY_NAME_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    ClientRequestHeader request = header(LM_LIBRARYOPEN, 0);
    std::memcpy(request.libraryName, name, std::strlen(name));
    const int zmf = takeZmfNumber(request.libraryName);
    if (zmf >= 0) {
        request.op = LM_LIBRARY_ZMF_SCSI_OPEN;
        request.descriptor = zmf;
    }
    HeaderReply reply = 0;
    if (exchangeHeader(request, &reply) != 0) {
        errno = EIO;
        return -1;
    }
    if (reply == -1) {
        errno = ENODEV;
        return -1;
    }
    return reply;
}

extern "C" int close_orvatl(int descriptor)
{
    debugLine("close_orvatl: Library descriptor %d\n", nullptr, descriptor);
    smc_open = 0;
    if (isChanger(descriptor)) {
        return liborv::close_smc(systemDeviceIo(), descriptor - CHANGER_DESCRIPTOR_BASE);
    }
    HeaderReply reply = 0;
    if (exchangeHeader(header(LM_LIBRARYCLOSE, descriptor), &reply) != 0) {
        errno = EIO;
        return -1;
    }
    if (reply != 0) {
        errno = reply;
        return -1;
    }
    return 0;
}

extern "C" int ioctl_orvatl(int descriptor, unsigned request, void* record)
{
    debugLine("ioctl_orvatl: Library descriptor %d\n", nullptr, descriptor);
    if (isChanger(descriptor)) {
        return liborv::ioctl_smc(systemDeviceIo(), descriptor - CHANGER_DESCRIPTOR_BASE, request, record);
    }
    const ClientRequest* entry = FindRequestByCode(request);
    if (entry == nullptr || record == nullptr) {
        errno = EFAULT;
        return -1;
    }
    char* bytes = static_cast<char*>(record);
    // The synchronous records have no completion code: a local word stands in.
    std::uint32_t localCc = 0;
    char* cc = entry->ccOffset == NO_CC ? reinterpret_cast<char*>(&localCc) : bytes + entry->ccOffset;
    setCc(cc, 0);

    const int fd = liborv::OpenSocket();
    if (fd < 0) {
        setCc(cc, CC_INTERNAL_ERROR);
        errno = EIO;
        return -1;
    }
    const ClientRequestHeader head = header(entry->op, descriptor);
    HeaderReply reply = 0;
    const int length = static_cast<int>(entry->recordLength);
    int error = liborv::WriteFD(fd, reinterpret_cast<const char*>(&head), sizeof head);
    if (error == 0) {
        error = liborv::ReadFD(fd, &reply, sizeof reply);
    }
    if (error == 0 && reply == 0) {
        error = liborv::WriteFD(fd, bytes, length);
        if (error == 0) {
            error = liborv::ReadFD(fd, bytes, length);
        }
    }
    close(fd);
    if (error != 0) {
        setCc(cc, CC_INTERNAL_ERROR);
        errno = EIO;
        return -1;
    }
    if (reply != 0) {
        setCc(cc, CC_IO_FAILED);
        errno = reply;
        return -1;
    }
    std::uint32_t completion = 0;
    std::memcpy(&completion, cc, sizeof completion);
    if (completion != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}
