#pragma once

#include <string>

// A fresh folder below the Windows temporary folder, removed with all it
// holds when the owner leaves scope. Its name has a blank in it, so that
// every path built inside it has one too.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // The folder's path, without a trailing backslash.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
