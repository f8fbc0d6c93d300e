/*
 * Both reads go straight to the socket's receive and merge its 0 (closed) and -1 (error) into one
 * end-of-input result.
 */
#include "SocketInputStream.h"

#include "Socket.h"

SocketInputStream::SocketInputStream(Socket* s) : s(s)
{
}

int SocketInputStream::read()
{
    char c;
    if (s->receive(&c, 1) <= 0) {
        return -1;
    }
    return static_cast<unsigned char>(c);
}

int SocketInputStream::read(char* buf, size_t len)
{
    int n = s->receive(buf, len);
    return n > 0 ? n : 0;
}

bool SocketInputStream::unread()
{
    return false;
}

void SocketInputStream::close()
{
}
