// The tape-driver utility: one command through the maker's tape device
// driver, failures reported by exceptions that the run turns into one
// result and the exit status.
#pragma once

#include "DeviceIo.h"
#include "OrvDeviceDriver.h"
#include "ReelcheckCommandLine.h"

#include <string>

class DriveSNRException {
public:
    std::string detectedSNR;
};

class LoadedPCLException {
public:
    std::string loadedPCL;
};

struct OrvutilOptions {
    std::string device;
    bool hasDevice = false;
    std::string serial;
    bool hasSerial = false;
    LabelCheckOptions label;
    std::string command;
    long logPage = 0;
};

struct OrvutilRun {
    OrvDeviceDriver& driver;
    const OrvutilOptions& options;
};

// The parse fills the options or names what was wrong (empty: usage only).
bool parseOrvutilArguments(int argc, char** argv, OrvutilOptions& options, std::string& error);
void orvutilUsage();

// The whole run through `io`; returns the exit status.
int zuldOrvutil(int argc, char** argv, DeviceIo& io);
