// The exchange over an in-process socket that replays scripted bytes, for
// what a real server cannot easily be made to do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "BufferedInputStream.h"
#include "ResponseParser.h"
#include "Socket.h"
#include "SocketInputStream.h"
#include "TaskIdKeeper.h"
#include "zuldInternal.h"

namespace {

// Replays a fixed string as the server's output and records what is sent. Both streams read
// through this object, so the code under test takes its usual path without a descriptor.
class ScriptedSocket : public Socket {
public:
    explicit ScriptedSocket(std::string incoming, bool endless = false)
        : incoming_(std::move(incoming)), endless_(endless)
    {
    }
    int connect(const char*, int) override { return 0; }
    bool close() override { return false; }
    int send(const char* msg, size_t len) override
    {
        sent.append(msg, len);
        return static_cast<int>(len);
    }
    int receive(char* buf, size_t len) override
    {
        // Fills the buffer with 'a' every time, so neither a semicolon nor the end of the stream
        // ever comes.
        if (endless_) {
            std::memset(buf, 'a', len);
            return static_cast<int>(len);
        }
        // Once the script is used up this is 0, which the streams take as the peer having closed.
        const size_t n = std::min(len, incoming_.size() - at_);
        std::memcpy(buf, incoming_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    int getHandle() override { return -1; }
    InputStream* getInputStream() override { return &in_; }
    BufferedInputStream* getBufferedInputStream() override { return &bin_; }

    std::string sent;

private:
    std::string incoming_;
    bool endless_;
    size_t at_ = 0;
    // Declared before bin_, which is built on its address.
    SocketInputStream in_{this};
    BufferedInputStream bin_{&in_};
};

class Exchange : public ::testing::Test {
protected:
    // Hands the socket over to the handle. The one it replaces is deleted first, so a test may
    // call this repeatedly.
    void use(ScriptedSocket* s)
    {
        delete handleSocket(h);
        h->reserved3 = s;
    }
    void TearDown() override { zuldDeleteHandle(&h); }
    ZULDHandle h = zuldCreateHandle();
};

TEST(TaskId, IsTheUtcTimeWithMicrosecondsAndAQuietPrefix)
{
    char id[TASK_ID_SIZE];
    // Fourteen digits give the date and time down to the second. The fraction may have one to six
    // digits, so the length of an id is not fixed.
    EXPECT_TRUE(std::regex_match(getTaskId(id, false), std::regex("20[0-9]{12}[0-9]{1,6}"))) << id;
    EXPECT_TRUE(std::regex_match(getTaskId(id, true), std::regex("\\*Log\\*20[0-9]{12}[0-9]{1,6}"))) << id;
}

TEST(NullHandle, EveryFunctionAnswersInvalidHandle)
{
    EXPECT_EQ(zuldConnect(nullptr, "h", 1, "a", "i", "p"), ZULD_INVALID_HANDLE);
    EXPECT_EQ(zuldDisconnect(nullptr), ZULD_INVALID_HANDLE);
    EXPECT_EQ(zuldReconnect(nullptr), ZULD_INVALID_HANDLE);
    // A null handle has no stored error number, so this gives 0 and only the string names the
    // problem.
    EXPECT_EQ(zuldGetLastError(nullptr), 0);
    EXPECT_STREQ(zuldGetLastErrorString(nullptr), "ZULD_INVALID_HANDLE");
    ZULDHandle none = nullptr;
    EXPECT_EQ(zuldDeleteHandle(&none), ZULD_INVALID_HANDLE);
    EXPECT_EQ(zuldDeleteHandle(nullptr), ZULD_INVALID_HANDLE);
}

TEST_F(Exchange, NewHandleHasTheDefaultRetryPolicy)
{
    EXPECT_EQ(h->numRetries, 12);
    EXPECT_EQ(h->retrySleep, 20);
    EXPECT_EQ(h->triesLeft, 12);
    EXPECT_STREQ(h->clientversion, "");
}

TEST_F(Exchange, ConnectWithoutHostOrClientIsRefused)
{
    EXPECT_EQ(zuldConnect(h, nullptr, 1, "a", "i", "p"), ZULD_INVALID_PARAMETER);
    EXPECT_EQ(zuldConnect(h, "h", 1, nullptr, "i", "p"), ZULD_INVALID_PARAMETER);
    EXPECT_EQ(zuldConnect(h, "h", 1, "a", nullptr, "p"), ZULD_INVALID_PARAMETER);
}

TEST_F(Exchange, ErrorTextKeepsAtMost1023CharactersAndZeroesTheRest)
{
    // Of the 3000 characters 1023 are kept, which leaves the last of 1024 places for the
    // terminator.
    setError(h, 7, std::string(3000, 'x').c_str());
    EXPECT_EQ(zuldGetLastError(h), 7);
    EXPECT_EQ(std::strlen(zuldGetLastErrorString(h)), 1023u);
    setError(h, 0, "short");
    EXPECT_STREQ(zuldGetLastErrorString(h), "short");
    EXPECT_EQ(h->lastErrorString[1023], '\0');
    // "short" ends with its terminator at index 5. Index 6 held an 'x' from the long text before,
    // so a zero there shows that the rest was cleared too.
    EXPECT_EQ(h->lastErrorString[6], '\0');
}

TEST_F(Exchange, ResponseEndsAtTheFirstSemicolonEvenInsideQuotes)
{
    use(new ScriptedSocket("response task[\"a;b\"] success;rest"));
    // The count is 17 characters, up to and including the semicolon inside the quotes; what
    // follows is not part of this response.
    EXPECT_EQ(getResponse(h), std::strlen("response task[\"a;"));
}

TEST_F(Exchange, ResponsePastTheLimitIsAReadFailureNotACrash)
{
    use(new ScriptedSocket("", true));
    // Length 0 is how getResponse reports a failed read.
    EXPECT_EQ(getResponse(h), 0u);
}

TEST_F(Exchange, UnacceptableWithoutTaskIsTheAnswerToTheRequestInHand)
{
    // Each TaskIdKeeper() is a temporary, yet later ones see this entry: the records are shared
    // between instances and outlive them.
    TaskIdKeeper().addTaskId("earlier", TaskIdKeeper::kMount, "V", "D", 3);
    use(new ScriptedSocket("response task[\"earlier\"] success;\n"
                           "response unacceptable;\n"));
    // The success for "earlier" is read first and filed under its own task. The next answer names
    // no task and is therefore taken as the reply to "mine".
    EXPECT_EQ(getAcceptedResponse(h, "mine"), ZULD_NOT_ACCEPTED);
    std::string response, volume, drive;
    EXPECT_EQ(TaskIdKeeper().getTaskIdStatus("earlier", nullptr, response, volume, drive), 5)
        << "the answer without task clause must not overwrite the earlier task";
}

TEST_F(Exchange, FinalAnswersOfOtherTasksAreFiledWhileWaiting)
{
    TaskIdKeeper().addTaskId("other", TaskIdKeeper::kUnmount, "", "", 3);
    use(new ScriptedSocket("response task[\"mine\"] accepted;\n"
                           "response task[\"other\"] error loctext[\"VRZ1101E\"];\n"
                           "response task[\"mine\"] error loctext[\"VRZ1401E no such volume\"];\n"));
    // The answer to "other" arrives between the two for "mine"; it must neither end the wait nor
    // get lost.
    EXPECT_EQ(getFinalResponse(h, "mine"), ZULD_NOT_FOUND);
    EXPECT_EQ(zuldGetLastError(h), ZULD_LAST_ERROR_SERVER);
    // The line feed after the previous semicolon is still unread at that point, so it becomes the
    // first character of this response.
    EXPECT_STREQ(zuldGetLastErrorString(h), "\nresponse task[\"mine\"] error loctext[\"VRZ1401E no such volume\"];");
    std::string response, volume, drive;
    EXPECT_EQ(TaskIdKeeper().getTaskIdStatus("other", nullptr, response, volume, drive), 6);
    EXPECT_EQ(response, "\nresponse task[\"other\"] error loctext[\"VRZ1101E\"];");
}

TEST_F(Exchange, FinalResponseOutcomes)
{
    // An unacceptable request and a script that ends after "accepted" both give a communication
    // failure; an error without a known id gives the general server error.
    struct Case {
        const char* answers;
        int result;
    } cases[] = {
        {"response task[\"t\"] accepted; response task[\"t\"] success text[\"x\"];", ZULD_OK},
        {"response task[\"t\"] accepted; response task[\"t\"] cancelled;", ZULD_CANCELLED},
        {"response task[\"t\"] accepted; response task[\"t\"] error loctext[\"boom\"];", ZULD_SERVER_ERROR},
        {"response task[\"t\"] unacceptable;", ZULD_COMMUNICATION_FAILURE},
        {"response task[\"t\"] accepted;", ZULD_COMMUNICATION_FAILURE},
    };
    for (const Case& c : cases) {
        // A script can be read only once, so each case gets a new socket.
        use(new ScriptedSocket(c.answers));
        EXPECT_EQ(getFinalResponse(h, "t"), c.result) << c.answers;
    }
}

TEST_F(Exchange, SendFailsAfterNumRetriesAttemptsWithTheLastErrorKept)
{
    // Each attempt after the first reconnects through a new socket to a port
    // nobody listens on; only the sleeps are shortened.
    static int sleeps;
    // Static, so that the lambda can count without a capture.
    sleeps = 0;
    setApiSleepHook([](unsigned) { ++sleeps; });
    h->numRetries = 4;
    resetRetries(h);
    std::strcpy(h->zuldHost, "127.0.0.1");
    h->zuldPort = 1;
    // A closed socket makes the first attempt fail, which starts the retries.
    handleSocket(h)->close();
    EXPECT_EQ(sendCommand(h, "show task[\"x\"];\n", 16), ZULD_COMMUNICATION_FAILURE);
    // Four attempts have three pauses between them.
    EXPECT_EQ(sleeps, 3);
    EXPECT_NE(zuldGetLastError(h), 0);
    // The hook stays in force after this test unless it is removed, and later tests would then not
    // really sleep.
    setApiSleepHook(nullptr);
}

} // namespace
