/*
 * Takes debug strings out of the shared buffer on a thread of its own and keeps them for the
 * tests. For each string the receiver copies the buffer, calls the callback, stores the message
 * under the mutex, wakes waiters and then frees the buffer for the next writer.
 */
#include "DebugMonitor.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The shared buffer: the writer's process id, then its NUL-ended text.
constexpr DWORD kBufferSize = 4096;

} // namespace

// The names are those OutputDebugString uses. The two named events reset themselves after one
// wait, while the unnamed quit event stays set.
DebugMonitor::DebugMonitor(std::function<void(const DebugMessage&)> onMessage)
    : onMessage_(std::move(onMessage)), bufferReady_(CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY")),
      dataReady_(CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY")),
      mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBufferSize, "DBWIN_BUFFER")),
      view_(mapping_ != nullptr ? static_cast<const char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kBufferSize))
                                : nullptr),
      quit_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    if (bufferReady_ == nullptr || dataReady_ == nullptr || view_ == nullptr || quit_ == nullptr) {
        throw std::runtime_error("debug monitor set-up failed: " + std::to_string(GetLastError()));
    }
    // Started last, when the handles and the view it uses are known to be valid.
    receiver_ = std::thread([this] { receive(); });
}

DebugMonitor::~DebugMonitor()
{
    SetEvent(quit_);
    // The thread must be gone before the view and the handles it uses are released.
    receiver_.join();
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
    CloseHandle(dataReady_);
    CloseHandle(bufferReady_);
    CloseHandle(quit_);
}

void DebugMonitor::receive()
{
    HANDLE waitFor[] = {dataReady_, quit_};
    SetEvent(bufferReady_);
    // When both are signalled the lower index wins, so a string already in the buffer is taken
    // before quitting. The quit event returns WAIT_OBJECT_0 + 1 and ends the loop.
    while (WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) == WAIT_OBJECT_0) {
        DebugMessage message;
        std::memcpy(&message.processId, view_, sizeof(DWORD));
        const char* text = view_ + sizeof(DWORD);
        // The length is capped at 4096 - 4 = 4092 bytes, so text without a NUL is not read past
        // the view.
        message.text.assign(text, strnlen(text, kBufferSize - sizeof(DWORD)));
        // Called without the mutex held and before the message is stored.
        if (onMessage_) {
            onMessage_(message);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(std::move(message));
        }
        changed_.notify_all();
        SetEvent(bufferReady_);
    }
}

std::vector<std::string> DebugMonitor::textsOf(DWORD processId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const DebugMessage& message : messages_) {
        if (message.processId == processId) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

bool DebugMonitor::waitForText(DWORD processId, const std::string& text, std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Messages stay in the list, so a text that came before the call counts and returns at once.
    return changed_.wait_for(lock, bound, [&] {
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const DebugMessage& m) { return m.processId == processId && m.text == text; });
    });
}
