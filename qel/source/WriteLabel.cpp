/*
 * Writes a tape label of three records, VOL1, HDR1 and HDR2, followed by two filemarks. WriteLabel
 * prepares the drive, has Label::build fill a copy of the template with serial and date, converts
 * the whole text to EBCDIC and writes one block per record. The steps run in a fixed order, and
 * the first error ends the work with the device closed.
 */
#include "WriteLabel.h"

#include "AgentLog.h"
#include "EbcdicTables.h"
#include "Platform.h"

#include <cstdio>
#include <ctime>
#include <vector>

using AgentLog::logMessage;

namespace {

std::string record(const std::string& text)
{
    std::string r = text;
    // Pads with blanks to the full record length, on which the offsets in build and WriteLabel
    // depend.
    r.resize(Label::RECORD, ' ');
    return r;
}

// The template the labels are made from; its sample serial and date are
// overwritten in each working copy.
const std::string labelTemplate = record("VOL1SAMPLE") +
                                  record("HDR1" + std::string(27, ' ') + "0001" + std::string(6, ' ') + "0YYDDD" + " " +
                                         "99365" + "0000000" + "QUVA") +
                                  record("HDR2"
                                         "U"
                                         "26214"
                                         "00000"
                                         " "
                                         "0");

} // namespace

namespace Label {

std::string build(const std::string& volume, std::int64_t millis)
{
    std::string label = labelTemplate;
    // The serial takes exactly six characters after "VOL1": a longer name is cut, and "AB1" gets
    // three blanks. Equal lengths keep the later fields in place.
    std::string serial = volume.substr(0, 6);
    serial.resize(6, ' ');
    label.replace(4, 6, serial);
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc = {};
    if (const std::tm* t = std::gmtime(&seconds)) {
        utc = *t;
    }
    char date[16];
    // 1 February 2024 gives "024032": a 0, the year 24 and day 32, tm_yday counting from 0.
    std::snprintf(date, sizeof date, "0%02d%03d", utc.tm_year % 100, utc.tm_yday + 1);
    // Offset 41 in the HDR1 record is the sum of the 4, 27, 4 and 6 characters before the date in
    // the template.
    label.replace(RECORD + 41, 6, date);
    return label;
}

} // namespace Label

// Converts in place, so a second call on the same buffer would garble it. The bytes are unsigned,
// which keeps the table index from going negative.
void toEbcdic(unsigned char* buffer, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        buffer[i] = AsciiToEbcdic[buffer[i]];
    }
}

bool WriteLabel(TapeDevice& tape, const std::string& device, const std::string& volume, std::int64_t millis)
{
    const char* name = device.c_str();
    int rc = tape.open(device);
    if (rc != 0) {
        logMessage("WriteLabel:Error opening device %s:%d", name, rc);
        return false;
    }
    logMessage("WriteLabel:Device %s opened successfully", name);
    // The label must stand at the start of the tape, so this comes before any write.
    if ((rc = tape.rewind()) != 0) {
        logMessage("WriteLabel:Error setting blocksize device %s:%d", name, rc);
        tape.close();
        return false;
    }
    logMessage("WriteLabel:Tape %s rewinded", name);
    if ((rc = tape.setVariableBlockSize()) != 0) {
        logMessage("WriteLabel:Error setting blocksize %s:%d", name, rc);
        tape.close();
        return false;
    }
    logMessage("WriteLabel:Blocksize set to variable");
    std::string text = Label::build(volume, millis);
    std::vector<unsigned char> label(text.begin(), text.end());
    // Conversion waits until the text is complete, because build works on plain characters.
    toEbcdic(label.data(), label.size());
    for (int block = 0; block < 3; ++block) {
        if ((rc = tape.writeBlock(label.data() + block * Label::RECORD, Label::RECORD)) != 0) {
            logMessage("WriteLabel:Error writing to device %s:%d", name, rc);
            tape.close();
            return false;
        }
        logMessage("WriteLabel:Block %d written", block + 1);
    }
    rc = tape.writeFilemarks(2);
    // Closed before the result is checked, so that both outcomes release the drive.
    tape.close();
    if (rc != 0) {
        logMessage("WriteLabel:Error writing filemarks to device %s:%d", name, rc);
        return false;
    }
    logMessage("WriteLabel:Label %s written successfully to device %s", volume.c_str(), name);
    return true;
}
