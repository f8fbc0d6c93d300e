// The daemon's plain records, each kept in a singly linked list. Every record
// is allocated zeroed through the RecordAllocator and never copied.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

struct Library;
struct UserCommand;

// Room for the start byte in front of a frame and the serial framing behind it.
constexpr std::size_t COMMAND_FRAME_SIZE = 3043;
// A library name fits a ring-file path component and the name buffers.
constexpr std::size_t LIBRARY_NAME_MAX = 31;
constexpr std::size_t LIBRARY_IDENTIFIER_SIZE = 8;
constexpr int ADDRESS_SLOTS = 4;
// A definition word (a tty path among them) is at most one 79-character piece.
constexpr std::size_t ADDRESS_TEXT_SIZE = 80;
constexpr std::uint16_t DEFAULT_LIBRARY_PORT = 6261;

// One device of a library's attachment configuration.
struct DeviceEntry {
    char type[7];
    char model[4];
    char serial[9];
    char plant[3];
    std::uint8_t cuid;
    std::uint8_t dev;
    std::uint32_t deviceNumber;
    std::uint32_t zmfNumber;
    std::uint32_t zmfGroup;
    std::uint8_t controlUnit;
    DeviceEntry* next;
};

// One frame queued for a library, the one in flight included.
struct LibraryCommand {
    std::uint32_t length;
    std::uint32_t hid;
    std::uint32_t qid;
    UserCommand* userCommand;
    std::uint8_t completeAtSend;
    std::uint8_t needsOnline;
    std::uint8_t refusedWhileInitialising;
    std::uint8_t initRequest;
    std::uint8_t frame[COMMAND_FRAME_SIZE];
    LibraryCommand* next;
};

// One pending request of a client, or one the daemon makes itself.
struct UserCommand {
    int clientFd;
    std::uint32_t ld;
    UserCommand* next;
    std::uint32_t hid;
    std::uint32_t qid;
    std::uint8_t cuid;
    std::uint8_t dev;
    std::uint8_t completeAtSend;
    std::uint8_t needsOnline;
    std::uint8_t refusedWhileInitialising;
    std::uint8_t passthru;
    std::uint8_t passthruAnswerAtInitial;
    std::uint8_t initRequest;
    std::uint8_t frame[COMMAND_FRAME_SIZE];
    std::uint32_t op;
    std::uint8_t* record;
    std::uint32_t zmfNumber;
    std::uint32_t timer;
    int childPid;
    Library* library;
};

// One waiting event-wait request, or one queued event of an open instance.
struct EventWait {
    int clientFd;
    std::uint32_t ld;
    std::uint32_t marker;
    std::uint32_t timer;
    Library* library;
    std::uint8_t* argument;
    EventWait* next;
};

// One open library descriptor of a client.
struct OpenInstanceEntry {
    std::uint32_t ld;
    std::uint32_t clientPid;
    std::uint8_t zmfOpen;
    std::uint8_t vorneOpen;
    std::uint8_t eventWaitSeen;
    std::uint32_t zmfNumber;
    Library* library;
    EventWait* events;
    OpenInstanceEntry* next;
};

// One library definition, or one of the two pseudo-libraries that only
// receive trace lines.
struct Library {
    int fd;
    char name[LIBRARY_NAME_MAX + 1];
    char identifier[LIBRARY_IDENTIFIER_SIZE + 1];
    char addressText[ADDRESS_SLOTS][ADDRESS_TEXT_SIZE];
    std::uint16_t port;
    std::uint8_t tty;
    std::uint8_t dualLan;
    std::uint8_t alternate;
    std::uint8_t alternateDualLan;
    std::uint8_t currentAddress;
    std::uint8_t addressCount;
    sockaddr_in addresses[ADDRESS_SLOTS];
    std::uint8_t lsn[3];
    std::uint8_t hostId;
    std::uint32_t lastMessageId;
    std::uint8_t lmCodeLevel;
    std::uint8_t online;
    std::uint8_t devicesKnown;
    std::uint8_t initialising;
    UserCommand* userCommands;
    EventWait* eventWaits;
    DeviceEntry* devices;
    DeviceEntry* lastDevice;
    std::uint8_t snakCount;
    std::uint8_t nakCount;
    std::uint8_t noAckCount;
    std::uint8_t noResponseCount;
    std::uint32_t lastLid;
    int lock;
    // The TCP sender child while it runs; 0 once the SIGCHLD handler has
    // reaped it, so that a reaped pid is never signalled.
    int senderPid;
    std::uint32_t timerId;
    LibraryCommand* current;
    LibraryCommand* queue;
    int traceFile;
    // Init responses in a row that asked for another init request.
    std::uint8_t initRepeats;
    Library* next;
};
