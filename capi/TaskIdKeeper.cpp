/*
 * Remembers recently filed tasks in a fixed table, so that their status can be asked for later by
 * task id. The table and its counters are static, so every TaskIdKeeper object, even a temporary
 * one, works on the same entries. Tasks are added first, then updated or read through a linear
 * search by id; once the table is full, each new task replaces the oldest.
 */
#include "TaskIdKeeper.h"

#include "Trace.h"

tidInfo TaskIdKeeper::taskIds[TaskIdKeeper::kEntries];
unsigned TaskIdKeeper::nextId = 0;
bool TaskIdKeeper::initialized = false;
unsigned long TaskIdKeeper::updateCount = 0;

// Only the first object clears the statuses; a later one must not, or it would wipe the tasks
// already filed.
TaskIdKeeper::TaskIdKeeper()
{
    if (initialized)
        return;
    for (tidInfo& entry : taskIds)
        entry.status = 0;
    initialized = true;
}

void TaskIdKeeper::addTaskId(const std::string& id, int operation, const std::string& volume, const std::string& drive,
                             int status)
{
    // After the last slot is filled nextId equals kEntries, so it wraps here before it is used as
    // an index.
    if (nextId >= kEntries)
        nextId = 0;
    Trace::getInstance()->write("[C-API] keeping track of tid:%s status: %d index: %u", id.c_str(), status, nextId);
    tidInfo& entry = taskIds[nextId];
    entry.id = id;
    entry.operation = operation;
    entry.status = status;
    entry.response.clear();
    entry.volume = volume;
    entry.drive = drive;
    ++nextId;
}

int TaskIdKeeper::find(const std::string& id)
{
    for (unsigned i = 0; i < kEntries; ++i) {
        if (taskIds[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TaskIdKeeper::setTaskIdStatus(const std::string& id, int status, const std::string& response)
{
    const int index = find(id);
    if (index < 0) {
        Trace::getInstance()->write("[C-API] tid:%s not found for update operation", id.c_str());
        return;
    }
    taskIds[index].status = status;
    taskIds[index].response = response;
    ++updateCount;
    Trace::getInstance()->write("[C-API] updating tid:%s status: %d index: %d", id.c_str(), status, index);
}

// An unknown id gives 0 and an empty response, and leaves operation, volume and drive as they
// were.
int TaskIdKeeper::getTaskIdStatus(const std::string& id, int* operation, std::string& response, std::string& volume,
                                  std::string& drive)
{
    const int index = find(id);
    if (index < 0) {
        Trace::getInstance()->write("[C-API] tid:%s not found", id.c_str());
        response.clear();
        return 0;
    }
    const tidInfo& entry = taskIds[index];
    if (operation != nullptr)
        *operation = entry.operation;
    response = entry.response;
    volume = entry.volume;
    drive = entry.drive;
    Trace::getInstance()->write("[C-API] tid:%s status: %d index: %d", id.c_str(), entry.status, index);
    return entry.status;
}
