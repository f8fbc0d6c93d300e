// The command line of qotrd: options "dil:n:" and no operands.
#pragma once

#include <string>

struct DaemonOptions {
    bool debug = false;        // -d: messages and client records traced whole
    bool extendedInit = false; // -i: the init request's feature byte is 14
    int recordsPerFile = 5000; // -l n, taken when n >= 1
    int filesPerLibrary = 1;   // -n n, taken when n > 0, at most 10
    std::string unknown;       // letters of unknown options, traced after start
};

DaemonOptions ParseOptions(int argc, char** argv);
