// Faults injected into a model's answers: a status, a check condition with
// its sense, an adapter or driver fault, for one operation code or for any,
// for a number of commands or for good. Every device kind takes the same lines:
//   fault <opcode|any> status <byte> [times <n>]
//   fault <opcode|any> check <key> <asc> <ascq> [fm] [eom] [ili] [times <n>]
//   fault <opcode|any> host <n> [times <n>]
//   fault <opcode|any> driver <n> [times <n>]
#pragma once

#include "ScsiDevice.h"

#include <string>
#include <vector>

class FaultList {
public:
    // Reads one "fault" line; throws std::runtime_error naming it when it is malformed.
    void add(const std::string& line);
    // When a fault matches the operation, fills `reply` with it, uses one of
    // its times and returns true.
    bool take(unsigned char operation, ScsiReply& reply);
    // The lines still pending, in their order.
    std::string save() const;

private:
    struct Fault {
        int operation = -1; // -1: any
        enum class Kind { Status, Check, Host, Driver } kind = Kind::Status;
        unsigned int value = 0; // status byte, host or driver status
        unsigned char key = 0, asc = 0, ascq = 0;
        bool filemark = false, endOfMedium = false, lengthMismatch = false;
        unsigned long times = 0; // 0: every command
    };
    std::vector<Fault> faults_;
};
