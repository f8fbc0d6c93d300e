/*
 * Keeps the orders whose server tasks are unfinished and completes them later. addWaitRequest
 * stores a copy of the order; checkWaitRequests reads arrived answers, looks up each task's
 * status, rebuilds the request from its stored frame and hands the outcome to postExecute.
 * answerDescriptor and walkDue tell a caller when such a walk is worthwhile. The list is static,
 * so an order added through one ZULDInterface is found by a walk through another.
 */
#include "WaitRequest.h"

#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>

std::list<WaitRequest> ZULDInterface::waitList;
unsigned long ZULDInterface::walkedAtUpdate = 0;

WaitRequest::WaitRequest(const std::string& taskId, const zuldDrive* drive, const zuldVolume* volume, const byte* frame,
                         std::size_t length, const char* host, int port)
    : taskId(taskId), data(), host(host == nullptr ? "" : host, 0, LM6261Message::IP_HOST_SIZE - 1), port(port)
{
    // The zeroed records have an empty name, which is what getDrive and getVolume test to report
    // that none was given.
    std::memset(&this->drive, 0, sizeof this->drive);
    std::memset(&this->volume, 0, sizeof this->volume);
    if (drive != nullptr) {
        this->drive = *drive;
    }
    if (volume != nullptr) {
        this->volume = *volume;
    }
    if (frame != nullptr) {
        std::memcpy(data, frame, length < DATA_SIZE ? length : DATA_SIZE);
    }
}

const std::string& WaitRequest::getTaskId() const
{
    return taskId;
}

zuldDrive* WaitRequest::getDrive()
{
    return drive.name[0] == '\0' ? nullptr : &drive;
}

zuldVolume* WaitRequest::getVolume()
{
    return volume.name[0] == '\0' ? nullptr : &volume;
}

const byte* WaitRequest::getData() const
{
    return data;
}

const char* WaitRequest::getHost() const
{
    return host.c_str();
}

int WaitRequest::getPort() const
{
    return port;
}

int ZULDInterface::addWaitRequest(LM6261Message* m, const std::string& taskId, zuldDrive* drive, zuldVolume* volume)
{
    waitList.emplace_back(taskId, drive, volume, m->getDataBuffer(), LM6261Message::DATA_SIZE, m->getIPHost(),
                          m->getIPPort());
    return 0;
}

bool ZULDInterface::anyTaskRunning()
{
    for (const WaitRequest& entry : waitList) {
        const int status = zuldGetFiledTaskStatus(handle, entry.getTaskId().c_str(), nullptr, nullptr);
        // Status 0 does not count as running: the walk drops such an entry, so waiting for it
        // would gain nothing.
        if (status != responsetype::TYPE_SUCCESS && status != responsetype::TYPE_ERROR &&
            status != responsetype::TYPE_CANCELLED && status != 0) {
            return true;
        }
    }
    return false;
}

void ZULDInterface::readWaitingAnswers(int waitMs)
{
    // Answers already in memory would not make the descriptor readable, so polling with some
    // buffered could sit out the whole wait for nothing.
    if (waitMs > 0 && !zuldAnswerBuffered(handle)) {
        const int fd = zuldAnswerDescriptor(handle);
        if (fd < 0) {
            return;
        }
        pollfd ready{fd, POLLIN, 0};
        while (poll(&ready, 1, waitMs) < 0 && errno == EINTR) {
        }
    }
    // Answers for tasks of other callers are filed too, so the reads are
    // bounded by more than the list's length, but bounded: a server that
    // keeps talking must not hold the frames.
    const std::size_t most = waitList.size() + MAX_FOREIGN_ANSWERS;
    for (std::size_t read = 0; read < most; ++read) {
        if (zuldReadWaitingAnswer(handle) != ZULD_OK) {
            return;
        }
    }
}

int ZULDInterface::checkWaitRequests(const LM6261MessageFactory& factory, HostLink& link, int waitMs)
{
    if (waitList.empty()) {
        return 0;
    }
    // Answers already filed need no wait; one wait at most for the rest.
    if (waitMs == 0 || anyTaskRunning()) {
        readWaitingAnswers(waitMs);
    }
    // Noted after the answers are read but before any status is looked up. An update made during
    // the loop, for example from within postExecute, then still differs from this mark and makes
    // walkDue ask for another walk.
    walkedAtUpdate = TaskIdKeeper::updates();
    for (auto entry = waitList.begin(); entry != waitList.end();) {
        int errorCode = 0;
        int operation = 0;
        const int status = zuldGetFiledTaskStatus(handle, entry->getTaskId().c_str(), &errorCode, &operation);
        if (status == responsetype::TYPE_SUCCESS || status == responsetype::TYPE_ERROR ||
            status == responsetype::TYPE_CANCELLED) {
            std::unique_ptr<LM6261Message> request(
                factory.createMessage(entry->getData(), WaitRequest::DATA_SIZE, entry->getHost(), entry->getPort()));
            if (request == nullptr) {
                ++entry;
                continue;
            }
            request->setHostLink(&link);
            // The drive and volume pointers lead into the list entry itself, so the entry may be
            // erased only after this call returns.
            request->postExecute(entry->getDrive(), entry->getVolume(), status, errorCode);
            entry = waitList.erase(entry);
        } else if (status == 0) {
            // No outcome can be reported for status 0, so the entry leaves the list without a
            // postExecute call.
            entry = waitList.erase(entry);
        } else {
            ++entry;
        }
    }
    return 0;
}

int ZULDInterface::answerDescriptor() const
{
    // With no order waiting, -1 keeps the caller from waking for answers that no entry needs.
    return waitList.empty() ? -1 : zuldAnswerDescriptor(handle);
}

bool ZULDInterface::walkDue() const
{
    // Covers what the descriptor cannot show: answers already buffered, and task updates made
    // since the last walk, such as those filed while another call was reading.
    return !waitList.empty() && (zuldAnswerBuffered(handle) || TaskIdKeeper::updates() != walkedAtUpdate);
}

int ZULDInterface::checkWaitRequests(HostLink& link)
{
    const LM6261MessageFactory factory;
    return checkWaitRequests(factory, link);
}

std::size_t ZULDInterface::getNumWaitRequests()
{
    return waitList.size();
}
