/*
 * Repeats an event request on the port and prints each answer until a step yields an exit status.
 * The optional int carries that decision upward: empty means go on, a value ends the loop in run()
 * and becomes its result. The wait and the statistics query both pass their result, saved errno
 * and completion code through the same check before their record is printed. The port and the
 * output stream are borrowed and must outlive the watcher.
 */
#include "EventWatcher.h"

#include "EventPrinter.h"
#include "EventTexts.h"
#include "orvatl.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr int FAILED_STATUS = 5;
constexpr std::uint32_t LAST_COMPLETE_CODE = 3;
constexpr std::uint32_t TIMED_OUT_EVENT = 70;
constexpr std::uint32_t STATISTICS_EVENT = 26;
constexpr std::uint32_t KIND_TIMEOUT = 1;
constexpr std::uint32_t KIND_UNSOLICITED = 2;
constexpr std::uint32_t KIND_DELAYED_RESPONSE = 3;
constexpr std::uint32_t STATISTICS_SUBCOMMAND = 3;
// The word the driver and the daemon expect at offset 8 of an event wait.
constexpr std::uint32_t EVENT_WAIT_WORD = 2;
constexpr std::size_t EVENT_WAIT_WORD_OFFSET = 8;

} // namespace

EventWatcher::EventWatcher(LibraryPort& port, std::string program, int timeout, FILE* out)
    : port_(port), program_(std::move(program)), timeout_(timeout), out_(out)
{
}

int EventWatcher::run()
{
    for (;;) {
        // The next wait may block for long, so everything printed so far is pushed out before it
        // starts.
        std::fflush(out_);
        if (const auto status = wait_library_event()) {
            return *status;
        }
    }
}

std::optional<int> EventWatcher::check_operation_result(int result, int error, std::uint32_t cc, const char* operation)
{
    if (result == 0) {
        return std::nullopt;
    }
    if (error == EFAULT || error == EPIPE) {
        std::fprintf(out_, "%s operation, Unable obtain results - %s\n", operation, std::strerror(error));
        return FAILED_STATUS;
    }
    // A request that completed with a remark (cc 1 to 3) fails with EIO
    // and goes on; one that failed before any completion left cc as it was
    // sent and must not be read as a result.
    if (cc <= LAST_COMPLETE_CODE && error != EIO) {
        std::fprintf(out_, "%s operation failed - %s\n", operation, std::strerror(error));
        return FAILED_STATUS;
    }
    // Only EIO or a code above 3 gets here. EIO with code 2 prints "Complete - VOLSER not
    // readable." and the watch goes on; code 7 prints "Failed - Hardware." and ends it with status
    // 5.
    std::fprintf(out_, "%s operation %s\n", operation, completion_code_text(cc));
    if (cc <= LAST_COMPLETE_CODE) {
        return std::nullopt;
    }
    return FAILED_STATUS;
}

std::optional<int> EventWatcher::wait_library_event()
{
    mtlewarg event;
    // Must come before the word and the timeout are stored, or it would wipe them. It also sets cc
    // to 0, the value the result check expects from a request that never completed.
    std::memset(&event, 0, sizeof event);
    std::memcpy(reinterpret_cast<unsigned char*>(&event) + EVENT_WAIT_WORD_OFFSET, &EVENT_WAIT_WORD,
                sizeof EVENT_WAIT_WORD);
    event.timeout = timeout_;
    const int result = port_.request(MTIOCLEW, &event);
    // Saved at once, since later library calls such as the printing may change errno.
    const int error = errno;
    if (const auto status = check_operation_result(result, error, event.cc, "Library Event Wait ")) {
        return status;
    }

    if (event.eventKind != KIND_TIMEOUT) {
        const std::time_t now = std::time(nullptr);
        char text[64];
        // ctime_r ends its text with a newline, so the format has none and the fallback supplies
        // one.
        std::fprintf(out_, "%s: %s", program_.c_str(), ctime_r(&now, text) != nullptr ? text : "\n");
        if (event.eventKind == KIND_DELAYED_RESPONSE) {
            std::fputs("A delayed response message has been recieved.\n", out_);
        } else if (event.eventKind == KIND_UNSOLICITED) {
            std::fputs("An unsolicited attention message has been recieved.\n", out_);
        }
    }
    if (event.eventCode == TIMED_OUT_EVENT) {
        std::fprintf(out_, "Wait timed out, no event occured, timeout %d (sec)\n", timeout_);
        return 0;
    }
    std::uint32_t id;
    std::memcpy(&id, event.eventData + 4, sizeof id);
    std::fprintf(out_, "Request ID: %X\n", id);
    PrintEventDetails(out_, event);
    if (event.eventCode == STATISTICS_EVENT) {
        return print_library_statistics();
    }
    return std::nullopt;
}

std::optional<int> EventWatcher::print_library_statistics()
{
    QueryArg query;
    std::memset(&query, 0, sizeof query);
    query.subcommand = STATISTICS_SUBCOMMAND;
    const int result = port_.request(MTIOCLQ, &query);
    const int error = errno;
    if (const auto status = check_operation_result(result, error, query.cc, "Statistics ")) {
        return status;
    }
    PrintStatistics(out_, query);
    return std::nullopt;
}
