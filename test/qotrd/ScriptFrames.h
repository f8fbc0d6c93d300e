// Script lines for the scripted library manager (sim/lmscript) that send
// the library's messages; each ends with its newline.
#pragma once

#include <string>

namespace ScriptFrames {

// Header byte, origin, destination, then nine bytes of format, page,
// maximum pages and reserved: every frame the scripts send starts so
// (a constant, so that tables of other files may use it while they are
// built).
constexpr const char* FIXED = "FE0000 000000000000000000 ";

// "send" of the frame from its header byte: FIXED, type and drive, id, body.
std::string frame(const std::string& typeAndDrive, const std::string& id, const std::string& body = "");
// An init response naming the host HOSTA (EBCDIC, blank-padded), host id
// 1, code level 1, and the last message id the host continues from.
std::string initResponse(const std::string& id, const std::string& lastMessageId = "00000100");
// "********": the library made an entry for a new host and asks again.
std::string newHostResponse(const std::string& id);
// Page 0 of 0 of the attachment configuration answering the read request
// last received (@ID): one drive, type 003592 model J1A serial 13-00A12,
// device 3 of control unit 1 (device number A123).
std::string attachmentPageOfOneDrive(const std::string& id);
// The library manager is online to the host.
std::string online(const std::string& id);
// Library information (data type 2) answering the order last received.
std::string libraryInformation(const std::string& id);
// The hexadecimal text without its blanks, as the manager logs frames.
std::string hexOf(const std::string& spaced);

} // namespace ScriptFrames
