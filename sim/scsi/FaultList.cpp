/*
 * Keeps a device model's injected faults in the order their lines were read and turns the first
 * one that fits a command into that command's reply. add parses a line into an entry, take looks
 * for a match when a command arrives and counts the entry down, and save writes what is left in
 * the form add reads. A model saved in the middle of a countdown therefore resumes with the
 * remaining count.
 */
#include "FaultList.h"

#include "ModelReply.h"
#include "StateText.h"

#include <cstdio>
#include <stdexcept>

using StateText::number;

void FaultList::add(const std::string& line)
{
    const std::vector<std::string> w = StateText::words(line);
    // The shortest fault has four words, such as "fault any host 1", so w[1] to w[3] can be read
    // below without another check.
    if (w.size() < 4) {
        throw std::runtime_error("incomplete fault line \"" + line + "\"");
    }
    Fault f;
    // Opcodes are cut to one byte, 0 to 255, so -1 for "any" cannot collide with a real one, not
    // even 0x00.
    f.operation = w[1] == "any" ? -1 : static_cast<int>(number(w[1], line) & 0xFF);
    std::size_t next = 3;
    if (w[2] == "status") {
        f.kind = Fault::Kind::Status;
        f.value = static_cast<unsigned int>(number(w[3], line) & 0xFF);
        next = 4;
    } else if (w[2] == "host" || w[2] == "driver") {
        f.kind = w[2] == "host" ? Fault::Kind::Host : Fault::Kind::Driver;
        f.value = static_cast<unsigned int>(number(w[3], line));
        next = 4;
    } else if (w[2] == "check" && w.size() >= 6) {
        f.kind = Fault::Kind::Check;
        f.key = static_cast<unsigned char>(number(w[3], line) & 0x0F);
        f.asc = static_cast<unsigned char>(number(w[4], line));
        f.ascq = static_cast<unsigned char>(number(w[5], line));
        next = 6;
    } else {
        throw std::runtime_error("unknown fault in line \"" + line + "\"");
    }
    for (; next < w.size(); ++next) {
        if (w[next] == "fm") {
            f.filemark = true;
        } else if (w[next] == "eom") {
            f.endOfMedium = true;
        } else if (w[next] == "ili") {
            f.lengthMismatch = true;
        } else if (w[next] == "times" && next + 1 < w.size()) {
            // Takes the following word as well, so the loop goes on after the number.
            f.times = number(w[++next], line);
        } else {
            throw std::runtime_error("unknown word \"" + w[next] + "\" in fault line \"" + line + "\"");
        }
    }
    faults_.push_back(f);
}

bool FaultList::take(unsigned char operation, ScsiReply& reply)
{
    // The first match in line order wins: an earlier "any" fault hides a later one for a specific
    // opcode until its times are used up.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->operation != -1 && it->operation != operation) {
            continue;
        }
        switch (it->kind) {
        case Fault::Kind::Status:
            reply.status = static_cast<unsigned char>(it->value);
            break;
        case Fault::Kind::Check:
            ModelReply::checkCondition(reply, it->key, it->asc, it->ascq,
                                       {it->filemark, it->endOfMedium, it->lengthMismatch});
            break;
        case Fault::Kind::Host:
            reply.hostStatus = it->value;
            break;
        case Fault::Kind::Driver:
            reply.driverStatus = it->value;
            break;
        }
        // The last use removes the entry, while 0 is never counted down and so lasts for good.
        // erase invalidates the iterator, which is why the function returns without stepping on.
        if (it->times == 1) {
            faults_.erase(it);
        } else if (it->times > 1) {
            --it->times;
        }
        return true;
    }
    return false;
}

std::string FaultList::save() const
{
    std::string out;
    char line[160];
    for (const Fault& f : faults_) {
        std::string what;
        switch (f.kind) {
        case Fault::Kind::Status:
            std::snprintf(line, sizeof line, "status 0x%02x", f.value);
            break;
        case Fault::Kind::Check:
            std::snprintf(line, sizeof line, "check %u 0x%02x 0x%02x%s%s%s", f.key, f.asc, f.ascq,
                          f.filemark ? " fm" : "", f.endOfMedium ? " eom" : "", f.lengthMismatch ? " ili" : "");
            break;
        case Fault::Kind::Host:
            std::snprintf(line, sizeof line, "host %u", f.value);
            break;
        case Fault::Kind::Driver:
            std::snprintf(line, sizeof line, "driver %u", f.value);
            break;
        }
        what = line;
        char op[8];
        std::snprintf(op, sizeof op, "0x%02x", static_cast<unsigned>(f.operation));
        out += "fault " + (f.operation < 0 ? std::string("any") : std::string(op)) + " " + what;
        // A count of 0 is left out, since a line without "times" reads back as a fault for every
        // command.
        if (f.times != 0) {
            out += " times " + std::to_string(f.times);
        }
        out += "\n";
    }
    return out;
}
