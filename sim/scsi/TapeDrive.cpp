/*
 * Answers SCSI commands from a tape held in memory, with its whole state read from and written
 * back to lines of text. The constructor feeds each line to setting, and save writes lines in the
 * form setting reads. For a command, execute tries injected faults, then the pending unit
 * attention, then the reservation, and only then runs the handler chosen by the first CDB byte.
 * Handlers share the position, the tape entries and the log counters: reading steps over one
 * entry, while writing cuts off what lay beyond the position. Refusals are put in the reply as a
 * status and sense data, whereas bad state text throws.
 */
#include "TapeDrive.h"

#include "ModelBytes.h"
#include "ModelReply.h"
#include "StateText.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using ModelBytes::be;
using ModelBytes::putBe;
using StateText::number;

namespace {

namespace Op {
constexpr unsigned char TEST_UNIT_READY = 0x00;
constexpr unsigned char REWIND = 0x01;
constexpr unsigned char REQUEST_SENSE = 0x03;
constexpr unsigned char READ = 0x08;
constexpr unsigned char WRITE = 0x0A;
constexpr unsigned char WRITE_FILEMARKS = 0x10;
constexpr unsigned char INQUIRY = 0x12;
constexpr unsigned char RESERVE = 0x16;
constexpr unsigned char RELEASE = 0x17;
constexpr unsigned char ERASE = 0x19;
constexpr unsigned char LOAD_UNLOAD = 0x1B;
constexpr unsigned char SEND_DIAGNOSTIC = 0x1D;
constexpr unsigned char READ_BUFFER = 0x3C;
constexpr unsigned char LOG_SENSE = 0x4D;
constexpr unsigned char REPORT_LUNS = 0xA0;
} // namespace Op

constexpr unsigned char TAPE_ALERT_PAGE = 0x2E;
constexpr unsigned short TAPE_ALERT_FLAGS = 64;
// Length of the REQUEST SENSE data. Settings for vendor bytes are measured against it, and byte 7
// of the data is derived from it.
constexpr std::size_t SENSE_BLOCK = 128;
// The largest capacity that fits the three-byte field of the READ BUFFER descriptor.
constexpr std::uint64_t DUMP_MAXIMUM = 0xFFFFFF;

// The information value ends up in the sense data; read uses it for the count of bytes not
// delivered, which is negative for a block that was too long.
void fail(ScsiReply& reply, unsigned char key, unsigned char asc, unsigned char ascq, SenseFlags flags = {},
          std::int32_t information = 0)
{
    ModelReply::checkCondition(reply, key, asc, ascq, flags, information);
}

// 0x24/0x00 is the standard code for an invalid field in the CDB, as opposed to 0x26, which
// sendDiagnostic gives for bad parameter data.
void invalidField(ScsiReply& reply)
{
    fail(reply, SenseKey::ILLEGAL_REQUEST, 0x24, 0x00);
}

// Handlers build their complete data and leave the host's allocation length to ModelReply::answer,
// so that none of them has to apply it.
void answer(ScsiReply& reply, std::vector<unsigned char> data, const ScsiRequest& request)
{
    ModelReply::answer(reply, std::move(data), request.allocation);
}

// Hex digits of the first tape block; defaultState splices them into a block line, so they pass
// through the same parser as a saved tape.
const char DEFAULT_LABEL[] = "e5d6d3f1c1f0f0f0f0f1404040404040404040404040404040404040404040404040404040404040404040404"
                             "04040404040404040404040404040404040404040404040404040404040404040404040";

} // namespace

// The order of the block and filemark lines is the order on the tape: four entries here, with
// position 0 before the first. The log lines also decide which counters exist, because bump
// changes only those already present.
std::string TapeDrive::defaultState()
{
    return std::string("vendor ZULD\n"
                       "product REELDRIVE 7252\n"
                       "revision 1.07\n"
                       "serial RC0001234567\n"
                       "address 0 0 3 0\n"
                       "loaded 1\n"
                       "position 0\n"
                       "reservation 0\n"
                       "dump 100000\n"
                       "forcedDumps 0\n"
                       "sensebytes 22 80c1f0f0f0f0f1\n"
                       "log 0x02 0x0003 4 12\n"
                       "log 0x02 0x0006 4 1\n"
                       "log 0x03 0x0003 4 7\n"
                       "log 0x03 0x0006 4 0\n"
                       "log 0x06 0x0000 4 2\n"
                       "log 0x0c 0x0000 8 3000000\n"
                       "log 0x0c 0x0001 8 2000000\n"
                       "log 0x0c 0x0002 8 1000000\n"
                       "log 0x0c 0x0003 8 2500000\n"
                       "log 0x0c 0x0100 4 0\n"
                       "log 0x0c 0x8000 4 123456\n"
                       "log 0x0c 0x8001 4 42\n"
                       "log 0x0c 0x8002 4 3\n"
                       "log 0x31 0x0001 4 3000\n"
                       "log 0x31 0x0003 4 5000\n"
                       "log 0x38 0x000e 4 5000000\n"
                       "log 0x38 0x0010 4 3000000\n"
                       "log 0x3d 0x0020 4 17\n"
                       "log 0x3d 0x0021 4 4096\n"
                       "log 0x3d 0x0022 4 2048\n"
                       "log 0x3d 0x0040 4 311\n"
                       "log 0x3d 0x0041 4 90000\n"
                       "log 0x3d 0x0042 4 70000\n"
                       "block ") +
           DEFAULT_LABEL +
           "\n"
           "filemark\n"
           "block 48656c6c6f2074617065\n"
           "filemark\n";
}

// The shifted term keeps the pattern from repeating every 256 bytes. Offset 256 gives 7936 + 1 =
// 7937, whose low byte is 1, while offset 0 gives 0; without the term both would be 0.
unsigned char TapeDrive::dumpByte(std::uint64_t offset)
{
    return static_cast<unsigned char>(offset * 31 + (offset >> 8));
}

TapeDrive::TapeDrive(const std::string& text)
{
    load(text.empty() ? defaultState() : text);
}

// Applies the lines in order. The position can be judged only after the last one, since its line
// comes before the blocks in saved text. A position equal to the number of entries is valid and
// means end of data.
void TapeDrive::load(const std::string& text)
{
    for (const std::string& line : StateText::settings(text)) {
        setting(line);
    }
    if (position_ > tape_.size()) {
        throw std::runtime_error("position " + std::to_string(position_) + " is beyond the tape's " +
                                 std::to_string(tape_.size()) + " entries");
    }
}

// Handles one line, which must hold at least one word because the key is taken before any check.
// An unknown key throws, so a misspelt setting cannot pass unnoticed.
void TapeDrive::setting(const std::string& line)
{
    const std::vector<std::string> w = StateText::words(line);
    const std::string& key = w[0];
    // The count leaves out the key itself: need(4) comes before the use of w[4].
    auto need = [&](std::size_t count) { StateText::require(w, count, line); };
    // The identity sees the line first; only keys it does not take reach the chain below.
    if (identity_.setting(w, line)) {
        return;
    }
    if (key == "serial") {
        serial_ = StateText::rest(line);
    } else if (key == "loaded") {
        need(1);
        loaded_ = number(w[1], line) != 0;
    } else if (key == "position") {
        need(1);
        position_ = number(w[1], line);
    } else if (key == "reservation") {
        need(1);
        reservation_ = static_cast<unsigned int>(number(w[1], line));
    } else if (key == "attention") {
        need(1);
        if (w[1] == "none") {
            attention_.reset();
        } else {
            // Checked after the word "none" has been ruled out, as that form has a single argument
            // and the other has three.
            need(3);
            attention_ = Attention{static_cast<unsigned char>(number(w[1], line)),
                                   static_cast<unsigned char>(number(w[2], line)),
                                   static_cast<unsigned char>(number(w[3], line))};
        }
    } else if (key == "dump") {
        need(1);
        // A larger size is lowered without an error: 0x1000000 becomes 0xFFFFFF.
        dumpSize_ = std::min<std::uint64_t>(number(w[1], line), DUMP_MAXIMUM);
    } else if (key == "forcedDumps") {
        need(1);
        forcedDumps_ = number(w[1], line);
    } else if (key == "sensebytes") {
        need(2);
        const std::size_t offset = number(w[1], line);
        std::vector<unsigned char> bytes = StateText::unhex(w[2], line);
        // The limit is on the end of the range, not its start: the default line has 7 bytes at
        // offset 22, ending at 29 of 128. senseBlock copies the bytes with no check of its own.
        if (offset + bytes.size() > SENSE_BLOCK) {
            throw std::runtime_error("sense bytes beyond " + std::to_string(SENSE_BLOCK) + " in line \"" + line + "\"");
        }
        senseBytes_[offset] = std::move(bytes);
    } else if (key == "log") {
        need(4);
        const unsigned int width = static_cast<unsigned int>(number(w[3], line));
        // A value is held in 64 bits, so 8 bytes is the widest field it can fill; a width of 0
        // would leave a parameter without a value.
        if (width == 0 || width > 8) {
            throw std::runtime_error("log value width must be 1 to 8 in line \"" + line + "\"");
        }
        // The page is cut to six bits because logSense looks it up with the same mask. A second
        // line for the same page and parameter replaces the first.
        log_[{static_cast<unsigned char>(number(w[1], line) & 0x3F), static_cast<unsigned short>(number(w[2], line))}] =
            LogValue{width, number(w[4], line)};
    } else if (key == "tapealert") {
        // Takes any number of flags, including none. Several lines add up and duplicates collapse
        // in the set, so save can write them all as one sorted line.
        for (std::size_t i = 1; i < w.size(); ++i) {
            const unsigned long flag = number(w[i], line);
            if (flag == 0 || flag > TAPE_ALERT_FLAGS) {
                throw std::runtime_error("TapeAlert flag must be 1 to 64 in line \"" + line + "\"");
            }
            tapeAlerts_.insert(static_cast<unsigned int>(flag));
        }
    } else if (key == "block") {
        // A block line without hex digits is a valid block of length zero, distinct from a file
        // mark.
        tape_.push_back({false, w.size() > 1 ? StateText::unhex(w[1], line) : std::vector<unsigned char>{}});
    } else if (key == "filemark") {
        tape_.push_back({true, {}});
    } else if (key == "fault") {
        faults_.add(line);
    } else {
        throw std::runtime_error("unknown setting in line \"" + line + "\"");
    }
}

// Writes what load needs to rebuild the same drive. Tape entries must keep their order, since
// setting appends each one as it comes; any new state field needs a line here and a key there.
std::string TapeDrive::save() const
{
    std::string out = identity_.savedNames() + "serial " + serial_ + "\n" + identity_.savedAddress();
    char line[200];
    out += "loaded " + std::to_string(loaded_ ? 1 : 0) + "\nposition " + std::to_string(position_) + "\nreservation " +
           std::to_string(reservation_) + "\n";
    // No line is written when nothing is pending, and a drive loaded without one starts with no
    // attention.
    if (attention_) {
        std::snprintf(line, sizeof line, "attention %u 0x%02x 0x%02x\n", attention_->key, attention_->asc,
                      attention_->ascq);
        out += line;
    }
    out += "dump " + std::to_string(dumpSize_) + "\nforcedDumps " + std::to_string(forcedDumps_) + "\n";
    for (const auto& bytes : senseBytes_) {
        out += "sensebytes " + std::to_string(bytes.first) + " " + StateText::hex(bytes.second) + "\n";
    }
    for (const auto& entry : log_) {
        std::snprintf(line, sizeof line, "log 0x%02x 0x%04x %u %llu\n", entry.first.first, entry.first.second,
                      entry.second.width, static_cast<unsigned long long>(entry.second.value));
        out += line;
    }
    if (!tapeAlerts_.empty()) {
        out += "tapealert";
        for (unsigned int flag : tapeAlerts_) {
            out += " " + std::to_string(flag);
        }
        out += "\n";
    }
    for (const TapeEntry& entry : tape_) {
        out += entry.filemark ? std::string("filemark\n") : "block " + StateText::hex(entry.data) + "\n";
    }
    out += faults_.save();
    return out;
}

// Gives 0 for a parameter the drive does not have as well as for a counter that stands at 0.
std::uint64_t TapeDrive::logValue(unsigned char page, unsigned short parameter) const
{
    const auto it = log_.find({page, parameter});
    return it != log_.end() ? it->second.value : 0;
}

// Frees the drive for every initiator and replaces any pending attention with 0x29/0x00, the
// standard code for a reset. The tape, position, load state and counters are kept.
void TapeDrive::reset()
{
    reservation_ = 0;
    attention_ = Attention{SenseKey::UNIT_ATTENTION, 0x29, 0x00};
}

// The table is built once, on first use. It is filled with illegal before the known codes are set,
// so each of the 256 values of the opcode byte has a handler and the lookup needs no range check.
const TapeDrive::Handler* TapeDrive::handlers()
{
    static const struct Table {
        Handler entries[256];
        Table()
        {
            std::fill(std::begin(entries), std::end(entries), &TapeDrive::illegal);
            entries[Op::TEST_UNIT_READY] = &TapeDrive::testUnitReady;
            entries[Op::REWIND] = &TapeDrive::rewind;
            entries[Op::REQUEST_SENSE] = &TapeDrive::requestSense;
            entries[Op::READ] = &TapeDrive::read;
            entries[Op::WRITE] = &TapeDrive::write;
            entries[Op::WRITE_FILEMARKS] = &TapeDrive::writeFilemarks;
            entries[Op::INQUIRY] = &TapeDrive::inquiry;
            entries[Op::RESERVE] = &TapeDrive::reserve;
            entries[Op::RELEASE] = &TapeDrive::release;
            entries[Op::ERASE] = &TapeDrive::erase;
            entries[Op::LOAD_UNLOAD] = &TapeDrive::loadUnload;
            entries[Op::SEND_DIAGNOSTIC] = &TapeDrive::sendDiagnostic;
            entries[Op::READ_BUFFER] = &TapeDrive::readBuffer;
            entries[Op::LOG_SENSE] = &TapeDrive::logSense;
            entries[Op::REPORT_LUNS] = &TapeDrive::reportLuns;
        }
    } table;
    return table.entries;
}

// Runs one command to a finished reply. The checks fill in the reply themselves when they stop a
// command, so it can be returned as it stands.
ScsiReply TapeDrive::execute(const ScsiRequest& request)
{
    ScsiReply reply;
    // Six bytes is the shortest CDB, and handlers such as read and write rely on it to use bytes 1
    // to 4 unchecked. A shorter one is refused before a fault or attention is used up.
    if (request.cdb.size() < 6) {
        invalidField(reply);
        return reply;
    }
    const unsigned char operation = request.cdb[0];
    // The order matters: an injected fault leaves a pending attention for the next command, and
    // the attention is reported even to an initiator that the reservation would turn away.
    if (faults_.take(operation, reply) || !passesUnitAttention(operation, reply) ||
        !passesReservation(request, reply)) {
        return reply;
    }
    (this->*handlers()[operation])(request, reply);
    return reply;
}

// INQUIRY, REQUEST SENSE and REPORT LUNS never report a unit attention;
// REQUEST SENSE returns it as its data instead.
bool TapeDrive::passesUnitAttention(unsigned char operation, ScsiReply& reply)
{
    if (!attention_ || operation == Op::INQUIRY || operation == Op::REQUEST_SENSE || operation == Op::REPORT_LUNS) {
        return true;
    }
    // The command that meets the attention is not carried out. Since the attention is cleared
    // here, it is reported once, to whichever initiator comes first, and a repeat of the command
    // goes on to the next check.
    fail(reply, attention_->key, attention_->asc, attention_->ascq);
    attention_.reset();
    return false;
}

// A reservation of 0 means the drive is free. With it held by 5, a WRITE from initiator 7 gets a
// conflict while one from 5 passes. RELEASE is let through because release does its own
// comparison.
bool TapeDrive::passesReservation(const ScsiRequest& request, ScsiReply& reply) const
{
    const unsigned char operation = request.cdb[0];
    if (reservation_ == 0 || reservation_ == request.initiator || operation == Op::INQUIRY ||
        operation == Op::REQUEST_SENSE || operation == Op::RELEASE || operation == Op::REPORT_LUNS) {
        return true;
    }
    // A conflict is reported by the status alone; no sense data is set.
    reply.status = ScsiStatus::RESERVATION_CONFLICT;
    return false;
}

// On false the reply already holds NOT READY with 0x3A/0x00, medium not present, so a caller only
// has to return.
bool TapeDrive::ready(ScsiReply& reply) const
{
    if (!loaded_) {
        fail(reply, SenseKey::NOT_READY, 0x3A, 0x00);
    }
    return loaded_;
}

// Adds to an existing counter and does nothing for a missing one. Creating it here would make
// pages appear in LOG SENSE that the state text never gave the drive.
void TapeDrive::bump(unsigned char page, unsigned short parameter, std::uint64_t delta)
{
    const auto it = log_.find({page, parameter});
    if (it != log_.end()) {
        it->second.value += delta;
    }
}

// 0x20/0x00 is the standard code for an invalid operation code.
void TapeDrive::illegal(const ScsiRequest&, ScsiReply& reply)
{
    fail(reply, SenseKey::ILLEGAL_REQUEST, 0x20, 0x00);
}

void TapeDrive::testUnitReady(const ScsiRequest&, ScsiReply& reply)
{
    ready(reply);
}

// Picks the head by priority: a pending attention first, then no sense for a loaded drive, then
// not ready. It changes nothing, so requestSense has to clear the attention itself.
std::vector<unsigned char> TapeDrive::senseBlock() const
{
    std::vector<unsigned char> block(SENSE_BLOCK, 0);
    std::vector<unsigned char> head = attention_ ? fixedSense(attention_->key, attention_->asc, attention_->ascq)
                                      : loaded_  ? fixedSense(SenseKey::NO_SENSE, 0, 0)
                                                 : fixedSense(SenseKey::NOT_READY, 0x3A, 0x00);
    std::copy(head.begin(), head.end(), block.begin());
    // The additional length counts the bytes after byte 7: 128 - 8 = 120.
    block[7] = static_cast<unsigned char>(SENSE_BLOCK - 8);
    // Copied last, so vendor bytes win over the head and the length byte wherever their offsets
    // overlap.
    if (loaded_) {
        for (const auto& bytes : senseBytes_) {
            std::copy(bytes.second.begin(), bytes.second.end(), block.begin() + static_cast<long>(bytes.first));
        }
    }
    return block;
}

void TapeDrive::requestSense(const ScsiRequest& request, ScsiReply& reply)
{
    answer(reply, senseBlock(), request);
    // Cleared only after the block is built; the other way round, the host would never see the
    // attention.
    attention_.reset();
}

void TapeDrive::inquiry(const ScsiRequest& request, ScsiReply& reply)
{
    const bool evpd = (request.cdb.size() > 1 && (request.cdb[1] & 0x01) != 0);
    const unsigned char page = request.cdb.size() > 2 ? request.cdb[2] : 0;
    std::vector<unsigned char> data;
    if (!evpd) {
        // A page code has a meaning only with the EVPD bit, so it must be 0 in a standard inquiry.
        if (page != 0) {
            invalidField(reply);
            return;
        }
        // The 31 is the additional length: 8 header bytes and names of 8, 16 and 4 make 36, less
        // the first 5.
        data = {static_cast<unsigned char>(scsiType()), 0x80, 0x05, 0x02, 31, 0x00, 0x00, 0x00};
        identity_.putNames(data);
    } else if (page == 0x00) {
        // Lists the two pages served below, 0x00 and 0x80. Adding a page means raising the length
        // 2 as well.
        data = {static_cast<unsigned char>(scsiType()), 0x00, 0x00, 2, 0x00, 0x80};
    } else if (page == 0x80) {
        data = {static_cast<unsigned char>(scsiType()), 0x80};
        // The length is a two-byte number: the default serial of 12 characters gives 0x00 0x0C.
        putBe(data, serial_.size(), 2);
        data.insert(data.end(), serial_.begin(), serial_.end());
    } else {
        invalidField(reply);
        return;
    }
    answer(reply, std::move(data), request);
}

// Does not ask ready, since an unloaded drive must accept a load. Both directions go back to
// position 0, and unloading keeps the tape entries, so the next load finds the same data.
void TapeDrive::loadUnload(const ScsiRequest& request, ScsiReply& reply)
{
    const bool load = request.cdb.size() > 4 && (request.cdb[4] & 0x01) != 0;
    position_ = 0;
    if (load && !loaded_) {
        loaded_ = true;
        // The medium may have changed: every initiator learns it once.
        attention_ = Attention{SenseKey::UNIT_ATTENTION, 0x28, 0x00};
        // Only a change from unloaded to loaded is counted; a load of a loaded drive merely
        // rewinds.
        bump(0x3D, 0x0020, 1);
        bump(0x3D, 0x0040, 1);
        bump(0x0C, 0x8001, 1);
    } else if (!load) {
        loaded_ = false;
    }
    (void)reply;
}

void TapeDrive::rewind(const ScsiRequest&, ScsiReply& reply)
{
    if (ready(reply)) {
        position_ = 0;
    }
}

// Drops everything from the position on. The position itself stays and is now the end of data, so
// a read there gives BLANK CHECK.
void TapeDrive::erase(const ScsiRequest&, ScsiReply& reply)
{
    if (ready(reply)) {
        tape_.resize(position_);
    }
}

// Variable-block reads: a shorter block ends with the length-mismatch bit
// and the missing count as information, a longer one with the count it
// was too long (negative); a file mark is passed and reported.
void TapeDrive::read(const ScsiRequest& request, ScsiReply& reply)
{
    if (!ready(reply)) {
        return;
    }
    // With the fixed bit the length would count blocks instead of bytes, which this model does not
    // serve.
    if ((request.cdb[1] & 0x01) != 0) {
        invalidField(reply);
        return;
    }
    const bool suppressMismatch = (request.cdb[1] & 0x02) != 0;
    const std::int32_t length = static_cast<std::int32_t>(be(request.cdb, 2, 3));
    // At the end of data nothing was delivered, so the information is the full length. The
    // position does not move, and a repeated read gives the same answer.
    if (position_ >= tape_.size()) {
        fail(reply, SenseKey::BLANK_CHECK, 0x00, 0x05, {}, length);
        return;
    }
    // Steps over the entry before looking at it. A file mark is therefore passed even though it is
    // reported as a check condition, and a block read only in part is not offered again.
    const TapeEntry& entry = tape_[position_++];
    if (entry.filemark) {
        fail(reply, SenseKey::NO_SENSE, 0x00, 0x01, {true, false, false}, length);
        return;
    }
    const std::int32_t size = static_cast<std::int32_t>(entry.data.size());
    const std::size_t delivered = static_cast<std::size_t>(std::min(size, length));
    answer(reply, std::vector<unsigned char>(entry.data.begin(), entry.data.begin() + static_cast<long>(delivered)),
           request);
    bump(0x0C, 0x0002, delivered);
    bump(0x0C, 0x0003, delivered);
    // For a block of 10 bytes, a request for 64 delivers 10 with information 54, and a request for
    // 4 delivers 4 with information -6. The suppress bit silences only the short block; a block
    // that was too long is still reported, as part of it is lost.
    if (size != length && !(suppressMismatch && size < length)) {
        fail(reply, SenseKey::NO_SENSE, 0x00, 0x00, {false, false, true}, length - size);
    }
}

// Writing in the middle discards the rest, as on a real tape: at position 1 of four entries, the
// result is two entries and position 2.
void TapeDrive::write(const ScsiRequest& request, ScsiReply& reply)
{
    if (!ready(reply)) {
        return;
    }
    const std::size_t length = static_cast<std::size_t>(be(request.cdb, 2, 3));
    // Takes the smaller of the CDB length and the data sent, so that the copy stays inside the
    // request.
    std::vector<unsigned char> data(
        request.dataOut.begin(), request.dataOut.begin() + static_cast<long>(std::min(length, request.dataOut.size())));
    tape_.resize(position_);
    tape_.push_back({false, data});
    ++position_;
    bump(0x0C, 0x0000, data.size());
    bump(0x0C, 0x0001, data.size());
}

void TapeDrive::writeFilemarks(const ScsiRequest& request, ScsiReply& reply)
{
    if (!ready(reply)) {
        return;
    }
    tape_.resize(position_);
    // The position advances with each mark and so ends at the new end of data, ready for the next
    // write.
    for (std::uint64_t n = be(request.cdb, 2, 3); n > 0; --n) {
        tape_.push_back({true, {}});
        ++position_;
    }
}

void TapeDrive::reserve(const ScsiRequest& request, ScsiReply&)
{
    // passesReservation has already turned other initiators away, so this either takes a free
    // drive or repeats the holder's own reservation.
    reservation_ = request.initiator;
}

// Releasing another initiator's reservation is no error, and changes nothing.
void TapeDrive::release(const ScsiRequest& request, ScsiReply&)
{
    if (reservation_ == request.initiator) {
        reservation_ = 0;
    }
}

// Builds a four-byte header and the parameters from firstParameter on. Each parameter is a
// two-byte code, a control byte, a length and the value: 311 at 0x0040 with width 4 becomes 00 40
// 00 04 00 00 01 37.
std::vector<unsigned char> TapeDrive::logPage(unsigned char page, unsigned short firstParameter) const
{
    std::vector<unsigned char> body;
    if (page == 0x00) {
        // The set yields each page once and in ascending order, however many parameters it has.
        std::set<unsigned char> pages{0x00};
        for (const auto& entry : log_) {
            pages.insert(entry.first.first);
        }
        pages.insert(TAPE_ALERT_PAGE);
        body.assign(pages.begin(), pages.end());
    } else if (page == TAPE_ALERT_PAGE) {
        // Flags start at 1, so a first parameter of 0 is raised to 1. All 64 flags take 64 * 5 =
        // 320 bytes; a start above 64 gives an empty body.
        for (unsigned short flag = std::max<unsigned short>(firstParameter, 1); flag <= TAPE_ALERT_FLAGS; ++flag) {
            putBe(body, flag, 2);
            body.push_back(0x00);
            body.push_back(1);
            body.push_back(tapeAlerts_.count(flag) != 0 ? 1 : 0);
        }
    } else {
        for (const auto& entry : log_) {
            if (entry.first.first != page || entry.first.second < firstParameter) {
                continue;
            }
            putBe(body, entry.first.second, 2);
            body.push_back(0x00);
            body.push_back(static_cast<unsigned char>(entry.second.width));
            putBe(body, entry.second.value, entry.second.width);
        }
    }
    std::vector<unsigned char> out{page, 0x00};
    // The length leaves out the header's own four bytes, which is why the body is built first.
    putBe(out, body.size(), 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void TapeDrive::logSense(const ScsiRequest& request, ScsiReply& reply)
{
    // execute vouches for only six bytes, while this command has ten and keeps its parameter
    // pointer in bytes 5 and 6.
    if (request.cdb.size() < 10) {
        invalidField(reply);
        return;
    }
    // The top two bits select the kind of value and are ignored: 0x7D asks for page 0x3D.
    const unsigned char page = request.cdb[2] & 0x3F;
    // Pages 0x00 and TapeAlert are generated and so exist without log entries; any other page
    // needs at least one.
    const bool known = page == 0x00 || page == TAPE_ALERT_PAGE ||
                       std::any_of(log_.begin(), log_.end(), [&](const auto& e) { return e.first.first == page; });
    if (!known) {
        invalidField(reply);
        return;
    }
    answer(reply, logPage(page, static_cast<unsigned short>(be(request.cdb, 5, 2))), request);
}

// Mode 3 describes the dump buffer, modes 1 and 2 read it.
void TapeDrive::readBuffer(const ScsiRequest& request, ScsiReply& reply)
{
    const unsigned char mode = request.cdb[1] & 0x1F;
    const unsigned char buffer = request.cdb[2];
    const std::uint64_t offset = be(request.cdb, 3, 3);
    const std::uint64_t length = be(request.cdb, 6, 3);
    if (buffer != 0) {
        invalidField(reply);
        return;
    }
    if (mode == 3) {
        // One byte of offset boundary, then the capacity: a dump of 100000 gives 00 01 86 A0.
        std::vector<unsigned char> descriptor{0x00};
        putBe(descriptor, dumpSize_, 3);
        answer(reply, descriptor, request);
    } else if ((mode == 1 || mode == 2) && offset <= dumpSize_) {
        std::vector<unsigned char> data;
        // Stops at the end of the dump: with a size of 100000, 64 bytes from offset 99990 give 10.
        // An offset equal to the size gives an empty answer, and only a larger one is refused.
        for (std::uint64_t i = offset; i < dumpSize_ && i < offset + length; ++i) {
            data.push_back(dumpByte(i));
        }
        answer(reply, std::move(data), request);
    } else {
        invalidField(reply);
    }
}

void TapeDrive::sendDiagnostic(const ScsiRequest& request, ScsiReply& reply)
{
    static const std::vector<unsigned char> FORCE_DUMP{0x80, 0x00, 0x00, 0x04, 0x01, 0x60, 0x00, 0x00};
    const bool pageFormat = (request.cdb[1] & 0x10) != 0;
    const bool selfTest = (request.cdb[1] & 0x04) != 0;
    // Tested first, so a self-test succeeds whatever the other bits or the data say, even with no
    // cartridge loaded.
    if (selfTest) {
        return;
    }
    // The parameter data must match in every byte and in length. The request is only counted; the
    // dump's size and content do not change.
    if (pageFormat && request.dataOut == FORCE_DUMP) {
        ++forcedDumps_;
        return;
    }
    fail(reply, SenseKey::ILLEGAL_REQUEST, 0x26, 0x00);
}

void TapeDrive::reportLuns(const ScsiRequest& request, ScsiReply& reply)
{
    std::vector<unsigned char> data;
    // The list length counts one eight-byte entry and not this header; four reserved bytes follow
    // it.
    putBe(data, 8, 4);
    putBe(data, 0, 4);
    putBe(data, static_cast<std::uint64_t>(identity_.address.lun), 8);
    answer(reply, std::move(data), request);
}
