// lmscript SCRIPT HOST [PORT]: a library manager at PORT (6261) that plays
// SCRIPT against the host's listener at HOST:PORT and logs every frame it
// receives on standard output. It keeps receiving after the script until
// it is stopped.
#include "ScriptedManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t LM_PORT = 6261;

int listenAt(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: lmscript SCRIPT HOST [PORT]\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "lmscript: cannot open script " << argv[1] << "\n";
        return 2;
    }
    char* end = nullptr;
    const unsigned long port = argc == 4 ? std::strtoul(argv[3], &end, 10) : LM_PORT;
    if ((end != nullptr && *end != '\0') || port == 0 || port > 65535) {
        std::cerr << "lmscript: bad port " << argv[3] << "\n";
        return 2;
    }
    const int fd = listenAt(static_cast<std::uint16_t>(port));
    if (fd < 0) {
        std::cerr << "lmscript: cannot listen at port " << port << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::cout << "LISTENING " << port << std::endl;
    ScriptedManager manager(fd, argv[2], static_cast<std::uint16_t>(port), std::cout);
    manager.run(script);
    manager.listenForever();
}
