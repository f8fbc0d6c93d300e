/*
 * Runs the agent program as a child process and gathers what it leaves behind. The constructor
 * writes kob.cfg into the run's own folder; run() then supplies the input as a file, waits for the
 * program, and only afterwards reads its replies, its log and the server's statements. Paths meant
 * for the program go through agentPath, while this code keeps using the native ones.
 */
#include "AgentRun.h"

#include "ChildProcess.h"
#include "FileWait.h"

#include <fstream>
#include <regex>

using namespace std::chrono_literals;

namespace {

// Dropping every carriage return lets Windows and native output compare equal: "a\r\nb" gives "a"
// and "b". Empty lines are kept, and so is a last line without a newline.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) {
        out.push_back(line);
    }
    return out;
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // child process can read it.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

std::string windowsPath(const std::string& path)
{
    // The path must be absolute: "/tmp/x" becomes "Z:\tmp\x".
    std::string p = "Z:" + path;
    for (char& c : p) {
        if (c == '/') {
            c = '\\';
        }
    }
    return p;
}

AgentProgram nativeAgent()
{
    return {{KOB_PATH}, false};
}

AgentProgram wineAgent(bool fileTape)
{
    return {{WINE_RUN, KOB_WINE_PREFIX, fileTape ? KOB_SIM_EXE : KOB_EXE}, true};
}

std::string withoutTaskIds(const std::string& statement)
{
    static const std::regex taskId("task\\[\"[0-9]+\"\\]");
    return std::regex_replace(statement, taskId, "task[\"T\"]");
}

// Only a reference to the server is kept, so the server must outlive this object.
AgentRun::AgentRun(const AgentProgram& program, const MmServer& server, const std::string& options)
    : program(program), server(server)
{
    writeFile(folder.file("kob.cfg"),
              "host=" + server.host() + "\nport=" + std::to_string(server.port()) + "\n" + options);
}

std::string AgentRun::agentPath(const std::string& name) const
{
    return program.wine ? windowsPath(folder.file(name)) : folder.file(name);
}

AgentRunResult AgentRun::run(const std::string& input)
{
    writeFile(folder.file("stdin.txt"), input);
    ChildProcess::Options options;
    options.env = {"ORVKOBDIR=" + agentPath(""), "ORVZULDPWF=" + agentPath("passwords"),
                   "KOB_SIM_TAPE_DIR=" + agentPath("tapes")};
    options.stdinPath = folder.file("stdin.txt");
    options.stdoutPath = folder.file("stdout.txt");
    options.stderrPath = folder.file("stderr.txt");
    // The program is named kob (kob.cfg, kob.log) however it is built.
    std::vector<std::string> argv = program.command;
    AgentRunResult r;
    {
        ChildProcess agent(argv, options);
        r.status = agent.wait(120s);
    }
    r.replies = lines(readWholeFile(folder.file("stdout.txt")));
    std::string log = readWholeFile(folder.file("kob.log"));
    for (const std::string& l : lines(log)) {
        r.log += l + "\n";
    }
    for (const std::string& s : server.statements()) {
        r.statements.push_back(withoutTaskIds(s));
    }
    return r;
}
