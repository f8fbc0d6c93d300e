// Process-wide memory of tasks that nobody waits for right now: requests
// that do not wait file their task id here, and every answer read for a
// task other than the one being waited for is recorded against its id.
#pragma once

#include <string>

struct tidInfo {
    int status = 0;
    std::string id;
    int operation = 0;
    std::string response;
    std::string volume;
    std::string drive;
};

class TaskIdKeeper {
public:
    static constexpr unsigned kEntries = 1024;
    static constexpr int kMount = 1;
    static constexpr int kUnmount = 2;

    TaskIdKeeper();
    virtual ~TaskIdKeeper() = default;

    // Files id as a new entry in the ring; the oldest entry is overwritten once
    // all are used, even when id is already in the table.
    void addTaskId(const std::string& id, int operation, const std::string& volume, const std::string& drive,
                   int status);
    // Records the answer against the lowest entry holding id; an id that was
    // never filed is only traced.
    void setTaskIdStatus(const std::string& id, int status, const std::string& response);
    // The status of the lowest entry holding id (0 and an empty response when
    // there is none); volume and drive are left alone then.
    int getTaskIdStatus(const std::string& id, int* operation, std::string& response, std::string& volume,
                        std::string& drive);

    // How many answers have been recorded in the process so far: a caller
    // that polls the table sees from it whether anything changed.
    static unsigned long updates() { return updateCount; }

private:
    static int find(const std::string& id);

    static unsigned long updateCount;

    static tidInfo taskIds[kEntries];
    static unsigned nextId;
    static bool initialized;
};
