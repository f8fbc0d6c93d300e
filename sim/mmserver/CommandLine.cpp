/*
 * Turns the argument vector into an Options value through one table, whose entries hold an
 * option's name, the name of its value, its help text and the function that stores the value.
 * parseCommandLine looks up an argument there and runs the entry's function; usageText prints the
 * same entries, so an option added to the table is both parsed and documented. Bad input ends in a
 * UsageError, and no partly filled Options is returned. Files named by options are not opened
 * here; only their paths are kept.
 */
#include "CommandLine.h"

#include <cctype>
#include <functional>

namespace {

// Takes decimal digits only, so a sign, a blank or a suffix is refused, where std::stoul alone
// would accept "-1" or "12x". A failed check sets n to 0 and so shares the error for a typed zero.
unsigned count(const std::string& option, const std::string& value)
{
    // Nine digits keep the value within a 32-bit unsigned and keep stoul from throwing
    // out_of_range. "0000000001" has ten and is refused although its value is 1.
    bool digits = !value.empty() && value.size() <= 9;
    for (char c : value)
        digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
    unsigned n = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
    if (n == 0)
        throw UsageError(option + " needs a number from 1 to 999999999, not \"" + value + "\"");
    return n;
}

struct OptionSpec {
    const char* name;
    const char* valueName; // nullptr for a switch
    const char* help;
    // Gets an empty string for a switch, whose entry ignores it.
    std::function<void(Options&, const std::string&)> apply;
};

// The table is built on the first call and then shared, so a pointer to an entry stays valid after
// the loop that found it.
const std::vector<OptionSpec>& optionTable()
{
    static const std::vector<OptionSpec> table = {
        {"--help", nullptr, "print this text", [](Options& o, const std::string&) { o.help = true; }},
        {"--listen", "ADDR:PORT", "listen there (default 127.0.0.1:6740; [ADDR]:PORT for IPv6; port 0: any free one)",
         [](Options& o, const std::string& v) { o.server.listen = v; }},
        {"--port-file", "FILE", "write the bound port and a line feed to FILE once listening",
         [](Options& o, const std::string& v) { o.server.portFile = v; }},
        {"--credentials", "FILE", "welcome only the \"client instance password\" lines of FILE",
         [](Options& o, const std::string& v) { o.credentialsPath = v; }},
        {"--script", "FILE", "answer matching statements by the rules of FILE",
         [](Options& o, const std::string& v) { o.scriptPath = v; }},
        {"--catalogue", "FILE", "answer catalogue requests from the objects of the fixture FILE",
         [](Options& o, const std::string& v) { o.cataloguePath = v; }},
        {"--log", "FILE", "one line \"<connection> <statement>\" per statement received",
         [](Options& o, const std::string& v) { o.server.logPath = v; }},
        {"--raw-dir", "DIR", "append the bytes received on connection N to DIR/conn-N.bin",
         [](Options& o, const std::string& v) { o.server.rawDir = v; }},
        {"--refuse", nullptr, "close every connection at once, without a word",
         [](Options& o, const std::string&) { o.server.refuse = true; }},
        {"--unwelcome", nullptr, "answer every hello with unwelcome",
         [](Options& o, const std::string&) { o.server.unwelcome = true; }},
        {"--close-after", "N", "close a connection on its N-th statement (the hello is the first), unanswered",
         [](Options& o, const std::string& v) { o.server.closeAfter = count("--close-after", v); }},
        {"--stall-after", "N", "on its N-th statement stop reading and answering a connection, keep it open",
         [](Options& o, const std::string& v) { o.server.stallAfter = count("--stall-after", v); }},
        {"--split-writes", nullptr,
         "write answers in chunks of 1 to 3 bytes, one write each, 1 ms apart; a chunk ends at a \";\"",
         [](Options& o, const std::string&) { o.server.splitWrites = true; }},
    };
    return table;
}

// Printed as it stands at the end of the usage text. Nothing here ties it to the code that reads
// scripts, so a change to the rule language has to be repeated in this text.
const char* scriptSyntax = "Script rules (the first rule whose regex is found in a statement answers it):\n"
                           "  on <POSIX extended regex searched in the statement text>\n"
                           "    once                  answer one statement only, then the rule is used up\n"
                           "    accept                first answer (the default): accepted; the greeting for a hello\n"
                           "    unacceptable          first answer: unacceptable; unwelcome for a hello\n"
                           "    unacceptable-notask   first answer: response unacceptable;\n"
                           "    silent                no first answer\n"
                           "    send <statement>      written as it is\n"
                           "    delay <milliseconds>  what follows goes out that much later\n"
                           "    success [<data>]      response task[\"$TASK\"] success <data>;\n"
                           "    error [<text>]        response task[\"$TASK\"] error <text>;\n"
                           "    cancelled             response task[\"$TASK\"] cancelled;\n"
                           "    close                 close the connection here\n"
                           "  end\n"
                           "$TASK stands for the statement's task id. Lines beginning with # are comments.\n"
                           "Without a matching rule: a hello gets welcome or unwelcome, a request\n"
                           "accepted and then success without data. The first statement of a\n"
                           "connection must be a hello, else the connection is closed.\n";

} // namespace

// Works from left to right, and an entry's function overwrites what is there, so the last value of
// a repeated option stays.
Options parseCommandLine(int argc, const char* const* argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Without a "=" find gives npos and substr returns the whole argument, so name differs
        // from arg exactly when a value is attached; the tests below rely on this. Only the first
        // "=" splits: "--log=a=b" gives the name "--log" and the value "a=b".
        std::string name = arg.substr(0, arg.find('='));
        const OptionSpec* def = nullptr;
        for (const auto& s : optionTable())
            if (name == s.name)
                def = &s;
        if (def == nullptr)
            throw UsageError("unknown option \"" + arg + "\"");
        std::string value;
        if (def->valueName == nullptr) {
            if (name != arg)
                throw UsageError(name + " takes no value");
        } else if (name != arg) {
            // "--log=" gives an empty value here, not an error; the numeric options refuse it in
            // count().
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like: "--log --help" sets the log path
            // to "--help". The increment keeps the loop from reading it again as an option.
            value = argv[++i];
        } else {
            throw UsageError(name + " needs " + def->valueName);
        }
        def->apply(options, value);
    }
    return options;
}

std::string usageText()
{
    std::string text = "Usage: mmserver [OPTION]...\n"
                       "A media-manager server stand-in for tests and demos.\n\n";
    for (const auto& s : optionTable()) {
        std::string left = std::string("  ") + s.name + (s.valueName ? std::string(" ") + s.valueName : "");
        // Pads the left column to 26 characters so that the help texts line up; a longer one gets
        // a single blank. "  --log FILE" has 12 characters and gets 14 blanks.
        text += left + std::string(left.size() < 26 ? 26 - left.size() : 1, ' ') + s.help + "\n";
    }
    return text + "\n" + scriptSyntax;
}
