#include "WaitRequest.h"

#include "LM6261Message.h"
#include "LM6261MessageFactory.h"
#include "ZULDInterface.h"
#include "zuldService.h"

#include <cstring>
#include <memory>

std::list<WaitRequest> ZULDInterface::waitList;

WaitRequest::WaitRequest(const std::string& taskId, const zuldDrive* drive, const zuldVolume* volume, const byte* frame,
                         std::size_t length, const char* host, int port)
    : taskId(taskId), data(), host(host == nullptr ? "" : host, 0, LM6261Message::IP_HOST_SIZE - 1), port(port)
{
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

int ZULDInterface::checkWaitRequests(const LM6261MessageFactory& factory, HostLink& link)
{
    for (auto entry = waitList.begin(); entry != waitList.end();) {
        int errorCode = 0;
        int operation = 0;
        const int status = zuldGetTaskIdStatus(handle, entry->getTaskId().c_str(), &errorCode, &operation, nullptr,
                                               nullptr, nullptr, nullptr);
        if (status == responsetype::TYPE_SUCCESS || status == responsetype::TYPE_ERROR ||
            status == responsetype::TYPE_CANCELLED) {
            std::unique_ptr<LM6261Message> request(
                factory.createMessage(entry->getData(), WaitRequest::DATA_SIZE, entry->getHost(), entry->getPort()));
            if (request == nullptr) {
                ++entry;
                continue;
            }
            request->setHostLink(&link);
            request->postExecute(entry->getDrive(), entry->getVolume(), status, errorCode);
            entry = waitList.erase(entry);
        } else if (status == 0) {
            entry = waitList.erase(entry);
        } else {
            ++entry;
        }
    }
    return 0;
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
