/*
 * Runs the server and the emulator in node 0 and judges the emulator ready by the statements the
 * server receives from it.
 */
#include "EmulatorPeer.h"

#include <fstream>

using namespace std::chrono_literals;

EmulatorPeer::EmulatorPeer(const std::string& tag, const std::string& catalogue)
{
    topology_.emplace(tag, 2);
    MmServer::Options serverOptions;
    serverOptions.netns = topology_->name(0);
    serverOptions.catalogue = catalogue;
    server_ = std::make_unique<MmServer>(serverOptions);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // emulator reads it.
    std::ofstream(dir_.file("zuld6261.cfg"))
        << "host = 127.0.0.1\nport = " << server_->port() << "\nhostfile = " << dir_.file("lmclients.txt")
        << "\nlogfile = " << dir_.file("trace.log") << "\n";
    ready_ = startEmulator();
}

bool EmulatorPeer::restart()
{
    // The old process object goes before the new one starts.
    emulator_.reset();
    return startEmulator();
}

bool EmulatorPeer::startEmulator()
{
    // Counted before the start, so earlier statements do not pass for the new hello: with 7
    // already there, it waits for 9.
    const std::size_t before = server_->statements().size();
    ChildProcess::Options options;
    options.netns = topology_->name(0);
    options.env = {"ZULD6261_EXIT_WAIT=0"};
    options.stdoutPath = dir_.file("stdout.txt");
    options.stderrPath = dir_.file("stderr.txt");
    options.workDir = dir_.path();
    emulator_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ZULD6261_PATH, "-cf", dir_.file("zuld6261.cfg")}, options);
    return server_->waitForStatements(before + 2, 10s).has_value();
}
