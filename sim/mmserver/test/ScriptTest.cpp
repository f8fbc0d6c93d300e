/*
 * Checks how script text becomes the answers for a statement, and how bad script text is reported.
 * Most tests parse a small script, pass a statement through the answer helper and compare the
 * whole answer list, delays included. A Script carries state between calls, because a rule marked
 * "once" is gone after its first use, so the order of the calls matters wherever one script
 * answers several statements. The error tests compare messages that begin with the script name and
 * line number.
 */
#include "Script.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Turns "no rule matched" into a marker answer, so that it can't be mistaken for a "silent" rule,
// which matches and gives an empty list.
std::vector<Answer> answer(Script& script, const std::string& statement)
{
    auto answers = script.handle(Statement::parse(statement));
    return answers.value_or(std::vector<Answer>{Answer::send("<no rule>")});
}

// Its task id T7 is what the expected responses repeat and what $TASK turns into.
const std::string mount = "mount task[\"T7\"] volname[\"V1\"];";
const std::string hello = "hello client[\"a\"] instance[\"i\"] password[\"\"] language[\"mmp\"] ;";

} // namespace

TEST(Script, RulesGiveTheirAnswersInOrder)
{
    struct Case {
        const char* name;
        std::string rule; // the body between "on ^mount" and "end"
        std::vector<Answer> answers;
    };
    // Unless the rule names a first answer itself, an accepted response comes before everything
    // else, as the "success" and "error" cases show. A delay keeps its place in the order, even
    // ahead of the first answer. Text after "send" goes out as written, with its own task id and
    // no added line feed; only $TASK is replaced.
    const Case cases[] = {
        {"first answer defaults to accept", "", {Answer::send("response task[\"T7\"] accepted;\n")}},
        {"accept, delay, success with data",
         "accept\ndelay 250\nsuccess text[\"$TASK\" \"DRV1\"] text[\"x\"]",
         {Answer::send("response task[\"T7\"] accepted;\n"), Answer::delay(250ms),
          Answer::send("response task[\"T7\"] success text[\"T7\" \"DRV1\"] text[\"x\"];\n")}},
        {"success without data",
         "success",
         {Answer::send("response task[\"T7\"] accepted;\n"), Answer::send("response task[\"T7\"] success;\n")}},
        {"error",
         "error loctext[\"VRZ1401E no volume\"]",
         {Answer::send("response task[\"T7\"] accepted;\n"),
          Answer::send("response task[\"T7\"] error loctext[\"VRZ1401E no volume\"];\n")}},
        {"cancelled",
         "cancelled",
         {Answer::send("response task[\"T7\"] accepted;\n"), Answer::send("response task[\"T7\"] cancelled;\n")}},
        {"unacceptable", "unacceptable", {Answer::send("response task[\"T7\"] unacceptable;\n")}},
        {"unacceptable without task", "unacceptable-notask", {Answer::send("response unacceptable;\n")}},
        {"a late first answer",
         "delay 5\naccept",
         {Answer::delay(5ms), Answer::send("response task[\"T7\"] accepted;\n")}},
        {"silent with nothing else", "silent", {}},
        {"send as is, every $TASK replaced",
         "send response task[\"OLD\"] success text[\"$TASK$TASK\"];\nsuccess",
         {Answer::send("response task[\"T7\"] accepted;\n"),
          Answer::send("response task[\"OLD\"] success text[\"T7T7\"];"),
          Answer::send("response task[\"T7\"] success;\n")}},
        {"close", "accept\nclose", {Answer::send("response task[\"T7\"] accepted;\n"), Answer::close()}},
        {"comments and blank lines",
         "# a comment\n\n   accept   # why\n  cancelled",
         {Answer::send("response task[\"T7\"] accepted;\n"), Answer::send("response task[\"T7\"] cancelled;\n")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh script, and an empty rule body leaves just a blank line between
        // "on" and "end".
        Script script = Script::parse("on ^mount\n" + c.rule + "\nend\n", "s");
        EXPECT_EQ(answer(script, mount), c.answers);
    }
}

TEST(Script, FirstMatchingRuleWinsAndOnceIsUsedUp)
{
    // The show statement below matches both of the first two rules, so the order of the rules
    // decides until "once" removes the first. The third pattern has no "^" and is found in the
    // middle of the mount statement.
    Script script = Script::parse("on ^show .*VolumeName\n"
                                  "  once\n"
                                  "  error loctext[\"VRZ1401E\"]\n"
                                  "end\n"
                                  "on ^show\n"
                                  "  success text[\"second\"]\n"
                                  "end\n"
                                  "on volname\\[\"V[0-9]+\"\\]\n"
                                  "  unacceptable\n"
                                  "end\n",
                                  "s");
    const std::string show = "show task[\"S\"] match[streq(Volume.\"VolumeName\" \"V1\")];";
    // Only the last answer is compared, since the default accepted response precedes it.
    EXPECT_EQ(answer(script, show).back(), Answer::send("response task[\"S\"] error loctext[\"VRZ1401E\"];\n"));
    EXPECT_EQ(answer(script, show).back(), Answer::send("response task[\"S\"] success text[\"second\"];\n"));
    EXPECT_EQ(answer(script, show).back(), Answer::send("response task[\"S\"] success text[\"second\"];\n"));
    EXPECT_EQ(answer(script, mount), std::vector<Answer>{Answer::send("response task[\"T7\"] unacceptable;\n")});
    // No pattern fits an unmount, so handle returns an empty optional rather than an empty list.
    EXPECT_FALSE(script.handle(Statement::parse("unmount task[\"U\"];")));
}

TEST(Script, HellosAndStatementsWithoutTask)
{
    // The same keywords give other answers to a hello: "accept" becomes a greeting and
    // "unacceptable" an unwelcome. The ping has no task clause, so its "accept" is expected to
    // come out as an unacceptable response without a task, while "success" is still sent, with an
    // empty task id.
    Script script = Script::parse("on ^hello.*\"bad\"\n  unacceptable\nend\n"
                                  "on ^hello\n  delay 100\n  accept\nend\n"
                                  "on ^ping\n  accept\n  success\nend\n",
                                  "s");
    EXPECT_EQ(answer(script, hello), (std::vector<Answer>{Answer::delay(100ms), Answer::greet()}));
    EXPECT_EQ(answer(script, "hello client[\"bad\"];"),
              std::vector<Answer>{Answer::send("unwelcome \"client, instance or password not known\";\n")});
    EXPECT_EQ(answer(script, "ping;"), (std::vector<Answer>{Answer::send("response unacceptable;\n"),
                                                            Answer::send("response task[\"\"] success;\n")}));
}

TEST(Script, BadLinesNameFileAndLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // A missing "end" is reported at the line of the "on" that opened the rule, not where the text
    // stops. The longest delay is 3600000 ms: 3600001 is still read as a number and called too
    // long, while 99999999999 is reported as no number at all.
    const Case cases[] = {
        {"accept\n", "f.script:1: \"accept\" outside a rule (rules begin with \"on\")"},
        {"# c\non\nend\n", "f.script:2: \"on\" needs a regular expression"},
        {"on (\nend\n", "f.script:1: bad regular expression \"(\": "},
        {"on a\n  accept\non b\nend\n", "f.script:3: \"on\" inside the rule of line 1 (missing \"end\"?)"},
        {"on a\n  accept\n", "f.script:1: rule has no \"end\""},
        {"on a\n  acept\nend\n", "f.script:2: unknown keyword \"acept\""},
        {"on a\n  accept\n  silent\nend\n", "f.script:3: a second first answer (\"silent\") in one rule"},
        {"on a\n  close now\nend\n", "f.script:2: \"close\" takes no argument"},
        {"on a\n  send\nend\n", "f.script:2: \"send\" needs the statement to send"},
        {"on a\n  delay\nend\n", "f.script:2: \"delay\" needs a number of milliseconds, found \"\""},
        {"on a\n  delay 1.5\nend\n", "f.script:2: \"delay\" needs a number of milliseconds, found \"1.5\""},
        {"on a\n  delay -3\nend\n", "f.script:2: \"delay\" needs a number of milliseconds, found \"-3\""},
        {"on a\n  delay 3600001\nend\n", "f.script:2: delay 3600001 is longer than 3600000 ms"},
        {"on a\n  delay 99999999999\nend\n",
         "f.script:2: \"delay\" needs a number of milliseconds, found \"99999999999\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Script::parse(c.text, "f.script");
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            // Only the beginning is compared, because the bad regular expression case ends in a
            // colon and whatever follows it is left open.
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error);
        }
    }
}

TEST(Script, LoadNamesAMissingFile)
{
    EXPECT_THROW(Script::load("/nonexistent/dir/script"), ConfigError);
}
