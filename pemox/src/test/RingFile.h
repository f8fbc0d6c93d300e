// Reads a trace ring file back through the shared layout, for tests.
#pragma once

#include "LogFile.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct RingFile {
    LogFileHeader header{};
    std::vector<LogRecord> slots; // every slot the file holds, in slot order
    long size = 0;

    // The line texts in slot order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const auto& slot : slots) {
            result.emplace_back(slot.text);
        }
        return result;
    }

    // Every line of the file joined, for searches; empty without a file.
    static std::string joined(const std::string& path)
    {
        std::string all;
        if (auto ring = read(path)) {
            for (const auto& text : ring->texts()) {
                all += text;
            }
        }
        return all;
    }

    static std::optional<RingFile> read(const std::string& path)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return std::nullopt;
        }
        RingFile ring;
        if (std::fread(&ring.header, sizeof ring.header, 1, file) != 1) {
            std::fclose(file);
            return std::nullopt;
        }
        LogRecord record;
        while (std::fread(&record, sizeof record, 1, file) == 1) {
            ring.slots.push_back(record);
        }
        ring.size = std::ftell(file);
        std::fclose(file);
        return ring;
    }
};
