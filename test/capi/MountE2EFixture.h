// What the end-to-end tests of the mount family share: a connected handle on
// a scripted server, the records the server answers with, and the check of
// the bytes the API sent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "MmServer.h"
#include "zuldInternal.h"
#include "zuldcapi.h"

namespace mounttest {

// A statement the API must have sent: the whole text byte for byte ({tid}
// stands for the request's fresh task id), or, for the requests of the
// catalogue getters, a piece the statement must hold.
struct Sent {
    enum Kind { Exact, Holds } kind;
    std::string text;
    std::string also;
};
inline Sent exact(std::string text)
{
    return {Sent::Exact, std::move(text), ""};
}
inline Sent holds(std::string text, std::string also = "")
{
    return {Sent::Holds, std::move(text), std::move(also)};
}

// A call of a request table and everything it must send.
struct CallCase {
    const char* what;
    std::function<int(ZULDHandle)> call;
    std::vector<Sent> sent;
};

inline std::string quoted(const std::vector<std::string>& values)
{
    std::string s = "text[";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i ? " \"" : "\"") + values[i] + "\"";
    return s + "]";
}

inline std::string taskRecord(const std::string& serverId, const std::string& drive, const std::string& pcl,
                              const std::string& client = "C1")
{
    return quoted({serverId, "5", "dispatched", "mountpending", "", "app", "LIB1", drive, pcl, "", "TH1", client});
}
inline std::string volumeRecord(const std::string& name, const std::string& pcl)
{
    return quoted({name, pcl, "grp", "app", "", "", "0", "", "", "", "", ""});
}
inline std::string cartridgeRecord(const std::string& pcl, const std::string& library)
{
    return quoted({pcl, "LTO", library, "grp", "app", "", "", "allocated", "1", "1", "false", "", "", "", "", "", ""});
}
inline std::string dmRecord(const std::string& drive, const std::string& handle)
{
    return quoted({"DM1", drive, "hostA", handle, "up", "up"});
}

// A rule that answers every statement holding pattern with accepted and
// then success with data.
inline std::string answer(const std::string& pattern, const std::string& data, bool once = false)
{
    return "on " + pattern + "\n" + (once ? "  once\n" : "") + "  accept\n  success " + data + "\nend\n";
}

class MountE2E : public ::testing::Test {
protected:
    void TearDown() override
    {
        zuldDeleteHandle(&h);
        setApiSleepHook(nullptr);
    }

    // A fresh handle on a fresh server for each case: a handle once
    // disconnected reconnects only after its retry pause.
    void start(const std::string& script = "")
    {
        zuldDeleteHandle(&h);
        h = zuldCreateHandle();
        sleeps = 0;
        sleptSeconds = 0;
        MmServer::Options options;
        options.script = script;
        server = std::make_unique<MmServer>(options);
        ASSERT_EQ(zuldConnect(h, server->host().c_str(), server->port(), "app", "ai", "pw"), ZULD_OK);
    }

    // The bytes of the handle's connection after the hello.
    std::string requests() const
    {
        const std::string raw = server->raw(1);
        const std::size_t hello = raw.find(";\n");
        return hello == std::string::npos ? "" : raw.substr(hello + 2);
    }

    // Everything sent after the hello, in order, and nothing more.
    void expectSent(const std::vector<Sent>& expected) const
    {
        const std::string raw = requests();
        std::size_t at = 0;
        for (const Sent& s : expected) {
            ASSERT_LT(at, raw.size()) << "missing: " << s.text;
            if (s.kind == Sent::Holds) {
                const std::size_t end = raw.find(';', at);
                ASSERT_NE(end, std::string::npos) << raw.substr(at);
                const std::string statement = raw.substr(at, end + 1 - at);
                EXPECT_NE(statement.find(s.text), std::string::npos) << statement << "\nlacks " << s.text;
                EXPECT_NE(statement.find(s.also), std::string::npos) << statement << "\nlacks " << s.also;
                at = end + 1;
                if (at < raw.size() && raw[at] == '\n')
                    ++at;
                continue;
            }
            std::smatch m;
            const std::string rest = raw.substr(at);
            ASSERT_TRUE(std::regex_search(rest, m, pattern(s.text), std::regex_constants::match_continuous))
                << "expected: " << s.text << "\nsent:     " << rest;
            at += m.length(0);
        }
        EXPECT_EQ(raw.substr(at), "") << "sent more than expected";
    }

    // One case of a table: the call on a fresh server running script ends with
    // status and sends exactly what is listed.
    void expectCall(const char* what, const std::string& script, const std::function<int(ZULDHandle)>& call, int status,
                    const std::vector<Sent>& sent)
    {
        SCOPED_TRACE(what);
        start(script);
        EXPECT_EQ(call(h), status);
        expectSent(sent);
    }

    // The statements sent after the hello.
    std::vector<std::string> statementsAfterHello() const
    {
        std::vector<std::string> all = server->statements();
        if (!all.empty())
            all.erase(all.begin());
        return all;
    }

    static void countSleeps(unsigned seconds)
    {
        ++sleeps;
        sleptSeconds += seconds;
    }

    ZULDHandle h = zuldCreateHandle();
    std::unique_ptr<MmServer> server;
    static inline int sleeps = 0;
    static inline unsigned sleptSeconds = 0;

private:
    // The template as a regular expression: every character literal, {tid} a
    // fresh task id.
    static std::regex pattern(const std::string& text)
    {
        static const std::string special = R"(\^$.|?*+()[]{}/)";
        std::string re;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 5, "{tid}") == 0) {
                re += "20[0-9]{12}[0-9]{1,6}";
                i += 4;
                continue;
            }
            if (special.find(text[i]) != std::string::npos)
                re += '\\';
            re += text[i];
        }
        return std::regex(re);
    }
};

} // namespace mounttest
