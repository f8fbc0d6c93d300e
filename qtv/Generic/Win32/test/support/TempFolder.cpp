/*
 * Creates a folder named after the process id and a running number, so several in one process or
 * in parallel processes stay apart, and deletes it on destruction.
 */
#include "TempFolder.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

TempFolder::TempFolder()
{
    static std::atomic<unsigned> serial{0};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::filesystem::path folder =
        base / ("zuld test " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
    path_ = folder.string();
    while (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) {
        path_.pop_back();
    }
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}
