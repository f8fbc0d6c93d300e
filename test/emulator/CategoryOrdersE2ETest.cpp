// Audits and category changes through the real zuld6261 binary against the
// real media-manager server stand-in serving a catalogue: the emulator and
// the server share one network namespace, the host has one of its own and
// listens at the real LM port. The catalogue really moves the volume, so a
// later audit reports the category an earlier order set.
#include "EmulatorRoad.h"
#include "LmFrame.h"
#include "LmTestHost.h"
#include "NetnsTopology.h"
#include "OrderAnswers.h"
#include "ServerStatements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Frame = LmTestHost::Frame;

constexpr std::uint8_t ORIGIN = 1;
constexpr std::uint8_t DESTINATION = 1;
constexpr std::uint8_t DRIVE = 0;
constexpr std::uint8_t CHANNEL_ADAPTER = 0x3C;

// JA0001 starts in category 0x100; the group of 0x200 exists, that of the
// eject category not yet.
const char* const CATALOGUE =
    "Application ApplicationName=6261LM\n"
    "Application ApplicationName=6261ADM\n"
    "Library LibraryName=LIB1 LMName=LM1\n"
    "CartridgeGroup CartridgeGroupName=0x100\n"
    "CartridgeGroup CartridgeGroupName=0x200\n"
    "CartridgeGroupApplication CartridgeGroupName=0x100 ApplicationName=6261LM\n"
    "CartridgeGroupApplication CartridgeGroupName=0x200 ApplicationName=6261LM\n"
    "Cartridge CartridgePCL=JA0001 CartridgeTypeName=JA LibraryName=LIB1 CartridgeGroupName=0x100 "
    "ApplicationName=6261LM\n"
    "Volume VolumeName=JA0001 CartridgePCL=JA0001 ApplicationName=6261LM\n";

// A 0x31 frame with the order block: code, flags, serial, then the three
// categories of bytes 9-14.
Frame order(std::uint8_t code, std::uint8_t flags, const std::string& volser, std::uint32_t messageId,
            std::uint16_t first = 0, std::uint16_t second = 0, std::uint16_t third = 0)
{
    return LmTestHost::orderRequest(LmTestHost::orderBlock(code, flags, volser, first, second, third), ORIGIN,
                                    DESTINATION, messageId, DRIVE, CHANNEL_ADAPTER);
}

// An answer the host expects, made from the request it answers.
using Answer = std::function<Frame(const Frame& request)>;

Answer initialResponse(std::uint32_t id, std::uint8_t era, std::uint8_t modifier, const std::string& volser)
{
    return [=](const Frame& request) { return OrderAnswers::initialResponse(request, id, era, modifier, volser); };
}

// An audit-complete (0x22) or eject-complete (0x23) message with completion code 0x00.
Answer completion(std::uint8_t type, std::uint32_t id, std::uint16_t category, const std::string& volser)
{
    return [=](const Frame& request) { return OrderAnswers::completion(type, request, id, 0x00, category, volser); };
}

// A statement as the log shows it: the connection (1 the user handle, 2
// the administrator handle, in the order of their hellos), the verb and
// what follows the task clause, whose id the API makes itself.
struct Statement {
    int connection;
    std::string verb;
    std::string rest;

    bool operator==(const Statement& o) const { return connection == o.connection && verb == o.verb && rest == o.rest; }
};

std::ostream& operator<<(std::ostream& out, const Statement& s)
{
    return out << s.connection << " " << s.verb << " ... " << s.rest;
}

Statement parse(const std::string& line)
{
    const std::size_t blank = line.find(' ');
    const std::string statement = line.substr(blank + 1);
    const std::size_t verbEnd = statement.find(' ');
    const std::size_t taskEnd = statement.find("\"] ");
    return {std::stoi(line.substr(0, blank)), statement.substr(0, verbEnd),
            taskEnd == std::string::npos ? statement : statement.substr(taskEnd + 3)};
}

Statement volumeShow(const std::string& name)
{
    return {1, "show", ServerStatements::volumeReport(1, 1, ServerStatements::volumeNamed(name))};
}

Statement groupShow(const std::string& group)
{
    return {2, "show", ServerStatements::groupReport(group)};
}

Statement groupCreate(const std::string& group)
{
    return {2, "create", ServerStatements::groupCreation(group)};
}

Statement groupLink(const std::string& group)
{
    return {2, "create", ServerStatements::groupLink(group)};
}

Statement volumeMove(const std::string& volume, const std::string& group)
{
    return {2, "attribute", ServerStatements::volumeMove(volume, group)};
}

// The emulator with its server between two namespaces, and what this
// test reads off the road.
class Road : public EmulatorRoad {
public:
    explicit Road(const std::string& catalogue) : EmulatorRoad(options(catalogue)) {}

    // The expected number of answers, then a short look for one more.
    std::vector<Frame> answers(std::size_t expected)
    {
        std::vector<Frame> got = host().collect(expected, 10s);
        for (Frame& extra : host().collect(1, 300ms)) {
            got.push_back(std::move(extra));
        }
        return got;
    }

    // The statements that came after the first `seen`, hellos counted.
    std::vector<Statement> statementsSince(std::size_t seen)
    {
        std::vector<Statement> found;
        const std::vector<std::string> lines = server().logLines();
        for (std::size_t i = seen; i < lines.size(); ++i) {
            found.push_back(parse(lines[i]));
        }
        return found;
    }

private:
    static Options options(const std::string& catalogue)
    {
        Options o;
        o.emulatorPath = ZULD6261_PATH;
        o.server.catalogue = catalogue;
        o.namespaces = true;
        o.namespaceTag = "ctor";
        return o;
    }
};

std::vector<std::string> hex(const std::vector<Frame>& frames)
{
    std::vector<std::string> text;
    for (const Frame& f : frames) {
        text.push_back(LmTestHost::hex(f));
    }
    return text;
}

std::vector<Frame> answersTo(const Frame& request, const std::vector<Answer>& answers)
{
    std::vector<Frame> frames;
    for (const Answer& a : answers) {
        frames.push_back(a(request));
    }
    return frames;
}

TEST(CategoryOrdersE2E, AuditSetCategoryAndEjectBetweenNamespaces)
{
    if (!NetnsTopology::haveRoot()) {
        GTEST_SKIP() << "network namespaces need root";
    }
    Road road(CATALOGUE);

    // Message ids: the requests' from 0x01000101 up, the answers' from 1 up
    // (a fresh host table), one per answer.
    struct Step {
        const char* name;
        Frame request;
        std::vector<Answer> answers;
        std::vector<Statement> statements;
    };
    const Step steps[] = {
        {"audit in 0x100",
         order(0x0A, 0x80, "JA0001", 0x01000101u),
         {initialResponse(1, 0x00, 0, "JA0001"), completion(0x22, 2, 0x0100, "JA0001")},
         {volumeShow("JA0001")}},
        {"move from 0x100 into the existing 0x200",
         order(0x03, 0x00, "JA0001", 0x01000102u, 0x0200, 0x0100),
         {initialResponse(3, 0x00, 0, "JA0001")},
         {volumeShow("JA0001"), groupShow("0x200"), volumeMove("JA0001", "0x200")}},
        {"audit in 0x200",
         order(0x0A, 0x80, "JA0001", 0x01000103u),
         {initialResponse(4, 0x00, 0, "JA0001"), completion(0x22, 5, 0x0200, "JA0001")},
         {volumeShow("JA0001")}},
        {"move from the category it left",
         order(0x03, 0x00, "JA0001", 0x01000104u, 0x0300, 0x0100),
         {initialResponse(6, 0x27, 0x63, "JA0001")},
         {volumeShow("JA0001")}},
        {"eject into a new group",
         order(0x03, 0x80, "JA0001", 0x01000105u, 0xFF10, 0x0200),
         {initialResponse(7, 0x00, 0, "JA0001"), completion(0x23, 8, 0x0000, "JA0001")},
         {volumeShow("JA0001"), groupShow("0xff10"), groupCreate("0xff10"), groupLink("0xff10"),
          volumeMove("JA0001", "0xff10")}},
        {"audit in the eject category",
         order(0x0A, 0x80, "JA0001", 0x01000106u),
         {initialResponse(9, 0x00, 0, "JA0001"), completion(0x22, 10, 0xFF10, "JA0001")},
         {volumeShow("JA0001")}},
        {"eject once more into the group now there",
         order(0x03, 0x00, "JA0001", 0x01000107u, 0xFF10),
         {initialResponse(11, 0x00, 0, "JA0001"), completion(0x23, 12, 0x0000, "JA0001")},
         {volumeShow("JA0001"), groupShow("0xff10"), volumeMove("JA0001", "0xff10")}},
        {"category of the library's own",
         order(0x03, 0x00, "JA0001", 0x01000108u, 0xFF01),
         {initialResponse(13, 0x27, 0x21, "JA0001")},
         {volumeShow("JA0001")}},
        {"audit without a message",
         order(0x0A, 0x00, "JA0001", 0x01000109u),
         {initialResponse(14, 0x00, 0, "JA0001")},
         {volumeShow("JA0001")}},
        {"audit of a volume the server lacks",
         order(0x0A, 0x80, "ZZ0001", 0x0100010Au),
         {initialResponse(15, 0x66, 0, "ZZ0001")},
         {volumeShow("ZZ0001")}},
        {"eject of a serial that cannot be quoted",
         order(0x03, 0x80, "JA\"001", 0x0100010Bu, 0xFF10),
         {initialResponse(16, 0x66, 0, "JA\"001")},
         {}},
        {"device categories",
         order(0x0C, 0x80, "", 0x0100010Cu, 0, 0x0100, 0x0200),
         {initialResponse(17, 0x00, 0, "")},
         {}},
    };
    for (const Step& s : steps) {
        const std::size_t seen = road.server().logLines().size();
        ASSERT_TRUE(road.send(s.request)) << s.name << ": zuld6261 takes no frame\n" << road.trace();
        const std::vector<Frame> got = road.answers(s.answers.size());
        EXPECT_EQ(hex(got), hex(answersTo(s.request, s.answers))) << s.name << "\n" << road.trace();
        EXPECT_EQ(road.statementsSince(seen), s.statements) << s.name;
    }
    EXPECT_EQ(road.output(), "Origin: 1, Dest: 1, Drive: 0 - 0x100:0x200\n");
    EXPECT_TRUE(road.daemon().running());
    EXPECT_EQ(road.errorOutput(), "");
}

} // namespace
