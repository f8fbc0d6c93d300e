// The agent's failures below the request layer. Each carries its message
// text; a socket failure also carries the WinSock error number, which the
// request layer reads to decide on reconnecting (the POSIX back end maps its
// errno values onto the same numbers).
#pragma once

#include <exception>
#include <string>

class DetailedException : public std::exception {
public:
    explicit DetailedException(const std::string& message) : message(message) {}
    DetailedException(const DetailedException&) = default;
    DetailedException& operator=(const DetailedException&) = default;
    ~DetailedException() override = default;

    const char* getMessage() const { return message.c_str(); }
    const char* what() const noexcept override { return message.c_str(); }
    virtual void copyMessage(const DetailedException& other) { message = other.message; }

private:
    std::string message;
};

class SocketException : public DetailedException {
public:
    // errorNumber: the WinSock error number, 0 when the peer closed.
    SocketException(const std::string& message, int errorNumber) : DetailedException(message), errorNumber(errorNumber)
    {
    }
    int getErrorNumber() const { return errorNumber; }

private:
    int errorNumber;
};

class TimeoutException : public DetailedException {
public:
    using DetailedException::DetailedException;
};

class WINSockException : public DetailedException {
public:
    using DetailedException::DetailedException;
};

class SocketAddressLookupException : public DetailedException {
public:
    using DetailedException::DetailedException;
};
