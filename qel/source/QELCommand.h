// The backup server's commands: one object per command line, built by the
// command table, run once with the agent.
#pragma once

#include <string>
#include <vector>

class KOB;

class QELCommand {
public:
    explicit QELCommand(const std::string& line) : line(line) {}
    virtual ~QELCommand() = default;
    // Writes the command's one reply line; stops the agent where the
    // command says so.
    virtual void execute(KOB& kob) = 0;

protected:
    // The words of the line after its first skip characters.
    std::vector<std::string> words(std::size_t skip) const;
    // The word at index, or empty.
    static std::string word(const std::vector<std::string>& w, std::size_t index);

    std::string line;
};

class InitializeCommand : public QELCommand {
public:
    explicit InitializeCommand(const std::string& line);
    void execute(KOB& kob) override;

private:
    std::string library;
};

// A command of a library and a volume word after its command word.
class VolumeCommand : public QELCommand {
public:
    VolumeCommand(const std::string& line, std::size_t commandLength);

protected:
    std::string library;
    std::string volume;
};

class QueryCommand : public VolumeCommand {
public:
    explicit QueryCommand(const std::string& line) : VolumeCommand(line, 5) {}
    void execute(KOB& kob) override;

private:
    void reply(KOB& kob, const char* status, const char* result);
};

class DismountCommand : public VolumeCommand {
public:
    explicit DismountCommand(const std::string& line) : VolumeCommand(line, 8) {}
    void execute(KOB& kob) override;
};

class ReleaseCommand : public VolumeCommand {
public:
    explicit ReleaseCommand(const std::string& line) : VolumeCommand(line, 7) {}
    void execute(KOB& kob) override;
};

class EjectCommand : public VolumeCommand {
public:
    explicit EjectCommand(const std::string& line) : VolumeCommand(line, 5) {}
    void execute(KOB& kob) override;
};

class BeginBatchCommand : public QELCommand {
public:
    using QELCommand::QELCommand;
    void execute(KOB& kob) override;
};

class EndBatchCommand : public QELCommand {
public:
    using QELCommand::QELCommand;
    void execute(KOB& kob) override;
};
