/*
 * Brings up the manager peer and the qotrd daemon in two network namespaces, and turns the peer's
 * log back into bytes. The order is topology, manager, listening check, library definition,
 * launch. ready_ stays false when the manager is not listening within 10 seconds, or when the
 * launch or the pid check fails.
 */
#include "ScriptedLibrary.h"

#include "ScriptFrames.h"

using namespace std::chrono_literals;

std::string ScriptedLibrary::onlineScript()
{
    // "??UNIN??": the host table is full.
    return "expect 80\n" +
           ScriptFrames::frame("81FF", "00000010",
                               "6F6FE4D5C9D56F6F 000000 00 00 000000000000000000000000000000 00000000") +
           ScriptFrames::online("00000011");
}

ScriptedLibrary::ScriptedLibrary(const std::string& tag, const std::string& script)
{
    topology_.emplace(tag, 2);
    manager_.emplace(script, dir_.path(), topology_->name(0), topology_->address(1));
    // The daemon's first init request must find the manager listening.
    if (!manager_->listening(10s)) {
        return;
    }
    qotrd_.define("lib1 " + topology_->address(0) + " HOSTA\n");
    ready_ = qotrd_.launch({}, {}, topology_->name(1)) == 0 && qotrd_.waitForPid() > 0;
}

std::vector<std::uint8_t> ScriptedLibrary::receivedFrame(const std::string& type) const
{
    std::vector<std::uint8_t> bytes;
    for (const LmScriptPeer::Received& frame : LmScriptPeer::frames(log())) {
        if (frame.type == type) {
            // Two hex digits make one byte, so "81FF" gives 0x81 and 0xFF; an odd last digit is
            // dropped.
            for (std::size_t k = 0; k + 1 < frame.bytes.size(); k += 2) {
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(frame.bytes.substr(k, 2), nullptr, 16)));
            }
            break;
        }
    }
    return bytes;
}
