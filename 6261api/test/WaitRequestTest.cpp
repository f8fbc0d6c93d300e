/*
 * Follows orders whose server task is still running from the wait list to their completion. The
 * fixture connects a ZULDInterface to a scripted server, tasks are filed with the task-id keeper,
 * and addWaitRequest puts their orders on the list. checkWaitRequests then walks the list, and for
 * a finished task it has the factory rebuild the request from the stored frame and calls its
 * postExecute. The class used here records that call in two global lists, which the tests compare.
 * A task must be filed before the walk, or its order is dropped.
 */
#include "WaitRequest.h"

#include "Communicator.h"
#include "EmulatorConfig.h"
#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "LmLink.h"
#include "MmServer.h"
#include "ZULDInterface.h"
#include "zuldService.h"
#include "zuldcapi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a completion builder was handed.
struct Completion {
    std::uint32_t messageId;
    std::string host;
    int port;
    std::string drive;  // "(null)" for no record
    std::string volume; // "(null)" for no record
    int status;
    int returnCode;

    // EXPECT_EQ on vectors of completions needs this; a field added to the struct must be added
    // here too.
    bool operator==(const Completion& o) const
    {
        return messageId == o.messageId && host == o.host && port == o.port && drive == o.drive && volume == o.volume &&
               status == o.status && returnCode == o.returnCode;
    }
};

// GoogleTest prints failed comparisons with this and finds it because it shares Completion's
// namespace. std::dec is set back after the id, since std::hex would otherwise stick and print the
// port in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Completion& c)
{
    return out << "{0x" << std::hex << c.messageId << std::dec << " " << c.host << ":" << c.port << " " << c.drive
               << " " << c.volume << " " << c.status << " " << c.returnCode << "}";
}

// Globals, because the factory builds the request inside the walk and a test never holds the
// object that was completed.
std::vector<Completion> completions;
// The link each rebuilt request was given for its answer.
std::vector<HostLink*> completionLinks;

// Stands in for the library-order request, whose postExecute sends the
// completion message.
class RecordingRequest : public LM6261Message {
public:
    using LM6261Message::LM6261Message;
    int postExecute(zuldDrive* drive, zuldVolume* volume, int status, int returnCode) override
    {
        completionLinks.push_back(getHostLink());
        completions.push_back({getMessageId(), getIPHost(), getIPPort(), drive ? drive->name : "(null)",
                               volume ? volume->name : "(null)", status, returnCode});
        return 0;
    }
};

const LM6261MessageFactory orders({{0x31, "Got PLF request 0x31", LM6261MessageFactory::create<RecordingRequest>}});

// The 0x31 frame of a request with the given message id, from a host.
LM6261Message request(std::uint32_t messageId)
{
    byte frame[64] = {0x00, 0x3E, 0xFE};
    frame[LmFrame::TYPE] = 0x31;
    LmFrame::writeBigEndian(frame + LmFrame::MESSAGE_ID, LmFrame::MESSAGE_ID_SIZE, messageId);
    // The low byte of the id picks the port, so a completion shows whose address it was given:
    // 0x1002 gives 40002.
    return LM6261Message(frame, sizeof frame, "10.0.0.7", 40000 + static_cast<int>(messageId & 0xFF));
}

zuldDrive driveNamed(const char* name)
{
    zuldDrive d;
    std::memset(&d, 0, sizeof d);
    std::strcpy(d.name, name);
    return d;
}

zuldVolume volumeNamed(const char* name)
{
    zuldVolume v;
    std::memset(&v, 0, sizeof v);
    std::strcpy(v.name, name);
    return v;
}

void fileRunningTask(const std::string& taskId)
{
    // Each call uses a new TaskIdKeeper and the walk still finds the task, so the keeper's state
    // is shared by its objects.
    TaskIdKeeper().addTaskId(taskId, TaskIdKeeper::kMount, "V", "D", 3);
}

class WaitRequestTest : public ::testing::Test {
protected:
    Communicator sender;
    LmLink link{sender};

    // Starts the server and the handles; the script answers the user
    // handle's hello with the final answers in finals.
    void start(const std::string& finals, const std::string& moreRules = "")
    {
        MmServer::Options options;
        // finals goes inside the hello rule, after accept, so its lines need their own line feeds;
        // moreRules follows the end and has to hold whole rules.
        options.script = "on client\\[\"6261LM\"\\]\n  accept\n" + finals + "end\n" + moreRules;
        server = std::make_unique<MmServer>(options);
        std::ostringstream out;
        const std::string host = server->host();
        const std::string port = std::to_string(server->port());
        std::vector<const char*> argv = {"zuld6261", "-h", host.c_str(), "-P", port.c_str()};
        settings.parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, nullptr);
        zuld = std::make_unique<ZULDInterface>(settings);
        ASSERT_TRUE(zuld->isConnected());
    }
    void TearDown() override
    {
        // The object goes first and the shared handles after it, while the server still runs. The
        // two lists are cleared as well because they are globals and would carry over into the
        // next test.
        zuld.reset();
        ZULDInterface::releaseAll();
        completions.clear();
        completionLinks.clear();
    }

    // Orders first to last on the wait list, their tasks filed as running,
    // or as finished already when finished is set.
    void waitFor(std::uint32_t first, std::uint32_t last, bool finished)
    {
        for (std::uint32_t id = first; id <= last; ++id) {
            char taskId[16];
            std::snprintf(taskId, sizeof taskId, "0x%x", id);
            fileRunningTask(taskId);
            if (finished) {
                TaskIdKeeper().setTaskIdStatus(taskId, responsetype::TYPE_SUCCESS, "response success;");
            }
            LM6261Message r = request(id);
            // r ends with this pass of the loop, so the list entry must hold its own copy of the
            // frame.
            zuld->addWaitRequest(&r, taskId, nullptr, nullptr);
        }
    }

    EmulatorConfig settings;
    std::unique_ptr<MmServer> server;
    std::unique_ptr<ZULDInterface> zuld;
};

TEST_F(WaitRequestTest, FinishedTasksAreCompletedInListOrderAndTheRestKept)
{
    // The three final answers are sent with the hello, ahead of the orders; 0x1004 gets none and
    // so stays open.
    start("  send response task[\"0x1001\"] success;\n"
          "  send response task[\"0x1002\"] error loctext[\"VRZ1401E volume not found\"];\n"
          "  send response task[\"0x1003\"] cancelled;\n");
    for (const char* id : {"0x1001", "0x1002", "0x1003", "0x1004"}) {
        fileRunningTask(id);
    }
    zuldDrive drive = driveNamed("DRV1");
    zuldVolume volume = volumeNamed("VOL002");
    LM6261Message r1 = request(0x1001), r2 = request(0x1002), r3 = request(0x1003), r4 = request(0x1004),
                  r5 = request(0x1005);
    zuld->addWaitRequest(&r1, "0x1001", &drive, nullptr);
    zuld->addWaitRequest(&r2, "0x1002", nullptr, &volume);
    zuld->addWaitRequest(&r3, "0x1003", &drive, &volume);
    zuld->addWaitRequest(&r4, "0x1004", &drive, &volume);
    // Never filed with the task-id keeper: dropped without a message.
    zuld->addWaitRequest(&r5, "0x1005", &drive, &volume);
    // The records were copied: later changes do not reach the completion.
    std::strcpy(drive.name, "CHANGED");

    EXPECT_EQ(zuld->checkWaitRequests(orders, link), 0);

    // Status 5 stands for success, 6 for error and 7 for cancelled; the error alone carries a
    // return code.
    const std::vector<Completion> expected = {
        {0x1001, "10.0.0.7", 40001, "DRV1", "(null)", 5, 0},
        // The API status that the server's message id translates to.
        {0x1002, "10.0.0.7", 40002, "(null)", "VOL002", 6, ZULD_NOT_FOUND},
        {0x1003, "10.0.0.7", 40003, "DRV1", "VOL002", 7, 0},
    };
    EXPECT_EQ(completions, expected);
    EXPECT_EQ(completionLinks, std::vector<HostLink*>(expected.size(), &link));
    // Five listed, three completed and one dropped leave 0x1004.
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 1u);
}

TEST_F(WaitRequestTest, TaskFinishingLaterIsCompletedByALaterWalk)
{
    // The final answer comes while the API waits for another request on the
    // user handle, which files it with the task-id keeper.
    start("", "on task\\[\"trigger\"\\]\n  accept\n  send response task[\"0x2001\"] success;\n  success\nend\n");
    fileRunningTask("0x2001");
    LM6261Message r = request(0x2001);
    zuld->addWaitRequest(&r, "0x2001", nullptr, nullptr);

    zuld->checkWaitRequests(orders, link);
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 1u);

    const std::string trigger = "show task[\"trigger\"] report[Volume.\"VolumeName\"];\n";
    ASSERT_EQ(zuldIEEECommand(zuld->getHandle(), trigger.c_str(), trigger.size()), ZULD_OK);
    zuld->checkWaitRequests(orders, link);
    const std::vector<Completion> expected = {{0x2001, "10.0.0.7", 40001, "(null)", "(null)", 5, 0}};
    EXPECT_EQ(completions, expected);
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
}

TEST_F(WaitRequestTest, FrameWithoutRequestClassStaysOnTheList)
{
    start("  send response task[\"0x3001\"] success;\n");
    fileRunningTask("0x3001");
    LM6261Message r = request(0x3001);
    zuld->addWaitRequest(&r, "0x3001", nullptr, nullptr);

    const LM6261MessageFactory none(std::vector<LM6261MessageFactory::RequestType>{});
    // No class is known for 0x31 here, so no request can be built. The server sends the answer
    // just once, so the second walk can complete the order only because the first left both the
    // entry and the filed status in place.
    zuld->checkWaitRequests(none, link);
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 1u);

    zuld->checkWaitRequests(orders, link);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].messageId, 0x3001u);
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
}

TEST_F(WaitRequestTest, OneWalkWaitsAtMostOnceForTasksStillRunning)
{
    start("");
    // Eight tasks without an answer: a wait of one second for each would take eight seconds and
    // break the limit of three.
    waitFor(0x4001, 0x4008, false);
    const auto before = std::chrono::steady_clock::now();
    zuld->checkWaitRequests(orders, link);
    // One wait of a second for all eight, not one per entry.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 8u);
}

TEST_F(WaitRequestTest, AnswersAlreadyFiledAreCompletedWithoutAWait)
{
    start("");
    waitFor(0x5001, 0x5020, true);
    const auto before = std::chrono::steady_clock::now();
    zuld->checkWaitRequests(orders, link);
    // Half of the one-second wait, so even a single wait would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    ASSERT_EQ(completions.size(), 32u);
    EXPECT_EQ(completions.front().messageId, 0x5001u) << "list order";
    EXPECT_EQ(completions.back().messageId, 0x5020u);
    EXPECT_EQ(ZULDInterface::getNumWaitRequests(), 0u);
}

TEST_F(WaitRequestTest, LoopSeesTheConnectionOnlyWhileATaskWaitsAndAWalkDueAfterAFiling)
{
    start("");
    EXPECT_EQ(zuld->answerDescriptor(), -1);
    EXPECT_FALSE(zuld->walkDue());
    fileRunningTask("0x6001");
    LM6261Message r = request(0x6001);
    zuld->addWaitRequest(&r, "0x6001", nullptr, nullptr);
    // With an order on the list the loop has something to watch; the descriptor is -1 before that
    // and again once the list is empty.
    EXPECT_GE(zuld->answerDescriptor(), 0);
    zuld->checkWaitRequests(orders, link, 0);
    EXPECT_FALSE(zuld->walkDue());
    // A request that read the task's answer while waiting for its own.
    TaskIdKeeper().setTaskIdStatus("0x6001", responsetype::TYPE_SUCCESS, "response success;");
    // That answer is already off the connection, so watching the descriptor would not wake the
    // loop for it; walkDue has to tell it.
    EXPECT_TRUE(zuld->walkDue());
    zuld->checkWaitRequests(orders, link, 0);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(zuld->answerDescriptor(), -1);
}

TEST(WaitRequestCopyTest, KeepsAtMostTheFrameBufferAndHostLimits)
{
    std::vector<byte> frame(3000, 0x5A);
    const std::string longHost(300, 'h');
    // The frame reaches at least to the buffer's last byte, which is checked below, and the host
    // is cut from 300 to 255 characters.
    WaitRequest w("0x1", nullptr, nullptr, frame.data(), frame.size(), longHost.c_str(), 7);
    EXPECT_EQ(w.getTaskId(), "0x1");
    EXPECT_EQ(w.getDrive(), nullptr);
    EXPECT_EQ(w.getVolume(), nullptr);
    EXPECT_EQ(std::string(w.getHost()), longHost.substr(0, 255));
    EXPECT_EQ(w.getPort(), 7);
    EXPECT_EQ(w.getData()[WaitRequest::DATA_SIZE - 1], 0x5A);

    // Ten bytes are copied, so index 9 is the last one filled and index 10 reads 0. A null host
    // becomes an empty string.
    WaitRequest shortFrame("0x2", nullptr, nullptr, frame.data(), 10, nullptr, 0);
    EXPECT_EQ(shortFrame.getData()[9], 0x5A);
    EXPECT_EQ(shortFrame.getData()[10], 0);
    EXPECT_STREQ(shortFrame.getHost(), "");
}

} // namespace
