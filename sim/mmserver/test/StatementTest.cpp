/*
 * Checks how a statement's text is split into a verb and named clauses, and how values are read
 * from them. Parsing doesn't throw for the bad input used here: it returns a Statement whose
 * wellFormed is false and whose error says why, so callers have to ask before they use the verb or
 * clauses. Clause contents stay raw, with quotes and escapes, and value and quotedValues take the
 * quotes off.
 */
#include "Statement.h"

#include <gtest/gtest.h>

TEST(Statement, SplitsVerbAndClauses)
{
    struct Case {
        const char* name;
        std::string input;
        std::string verb;
        // A list of pairs rather than a map, because the order counts and a name may come twice,
        // as "set" does below.
        std::vector<std::pair<std::string, std::string>> clauses;
    };
    // Only the outermost brackets make clauses: the inner id and arguments stay as text in the
    // content of "message". Brackets and semicolons inside quotes don't count, even after an
    // escaped quote.
    const Case cases[] = {
        {"hello with a blank before the semicolon",
         "hello client[\"app\"] instance[\"ai\"] password[\"\"] language[\"mmp\"] ;",
         "hello",
         {{"client", "\"app\""}, {"instance", "\"ai\""}, {"password", "\"\""}, {"language", "\"mmp\""}}},
        {"blank between name and bracket",
         "hello client[\"a\"] clientversion [\"1.2\"];",
         "hello",
         {{"client", "\"a\""}, {"clientversion", "\"1.2\""}}},
        {"nested brackets and bare expressions",
         "show task[\"T1\"] report[Slot.\"SlotName\"] number[1..5] match[and(streq(Volume.\"VolumeName\" \"V1\"))];",
         "show",
         {{"task", "\"T1\""},
          {"report", "Slot.\"SlotName\""},
          {"number", "1..5"},
          {"match", "and(streq(Volume.\"VolumeName\" \"V1\"))"}}},
        {"clause inside a clause",
         "message task[\"1\"] message[id[\"ORV\" \"Zuld\" \"VRZ4102I\"] arguments[\"App\" \"a\"]];",
         "message",
         {{"task", "\"1\""}, {"message", "id[\"ORV\" \"Zuld\" \"VRZ4102I\"] arguments[\"App\" \"a\"]"}}},
        {"brackets and semicolons inside quotes",
         "create task['T'] set[\"Name\" \"a]b;[c\"] set[\"x\" \"\\\"]\"];",
         "create",
         {{"task", "'T'"}, {"set", "\"Name\" \"a]b;[c\""}, {"set", "\"x\" \"\\\"]\""}}},
        {"surrounding white space", "\n\t cancel  task[\"T\"]\r\n ;\n", "cancel", {{"task", "\"T\""}}},
        {"verb alone", "ping;", "ping", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Statement st = Statement::parse(c.input);
        // ASSERT leaves the whole test at the first input that fails to parse, with the parser's
        // own error in the output.
        ASSERT_TRUE(st.wellFormed()) << st.error();
        EXPECT_EQ(st.verb(), c.verb);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& clause : st.clauses())
            got.emplace_back(clause.name, clause.content);
        EXPECT_EQ(got, c.clauses);
    }
}

TEST(Statement, KeepsTheTrimmedTextAndReadsValues)
{
    Statement st = Statement::parse("\n hello client[\"app\"] instance['a i'] password[\"p\\\"w\"] ;");
    // Leading white space is dropped, but the blank before the semicolon stays.
    EXPECT_EQ(st.text(), "hello client[\"app\"] instance['a i'] password[\"p\\\"w\"] ;");
    EXPECT_TRUE(st.isHello());
    EXPECT_EQ(st.value("client"), "app");
    EXPECT_EQ(st.value("instance"), "a i");
    // The backslash of an escaped quote is kept: value removes only the outer quotes.
    EXPECT_EQ(st.value("password"), "p\\\"w");
    // A clause that isn't there gives nullopt, which differs from an empty value.
    EXPECT_EQ(st.value("language"), std::nullopt);
    EXPECT_EQ(st.taskId(), std::nullopt);

    Statement request = Statement::parse("mount task['20240101120000123'] volname[\"V1\"];");
    EXPECT_FALSE(request.isHello());
    EXPECT_EQ(request.taskId(), "20240101120000123");
    ASSERT_NE(request.clause("volname"), nullptr);
    EXPECT_EQ(request.clause("drive"), nullptr);
}

TEST(Statement, QuotedValuesAtEveryDepth)
{
    // Quoted strings are collected from left to right, inside brackets and outside them, and bare
    // words such as Slot are left out.
    EXPECT_EQ(Statement::quotedValues("id[\"ORV\" 'Zuld' \"VRZ\"] arguments[\"App\" \"a\\\"b\"] Slot.\"SlotName\""),
              (std::vector<std::string>{"ORV", "Zuld", "VRZ", "App", "a\\\"b", "SlotName"}));
    EXPECT_TRUE(Statement::quotedValues("1..5").empty());
}

TEST(Statement, NamesWhatDoesNotSplit)
{
    struct Case {
        std::string input;
        std::string error;
    };
    // Offsets count from 0: in the fourth case the stray quote follows "show task[\"T\"] ", which
    // is 15 characters long. In the sixth case the open quote swallows the bracket and the
    // semicolon, so the clause never closes.
    const Case cases[] = {
        {";", "no verb"},
        {"  [\"x\"];", "no verb"},
        {"show task\"T\";", "no \"[\" after clause name task"},
        {"show task[\"T\"] \"x\";", "no clause name at offset 15"},
        {"show task[\"T\";", "clause task is not closed"},
        {"show task[\"T];", "clause task is not closed"},
        {"show task[\"T\"]", "no \";\" at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Statement st = Statement::parse(c.input);
        EXPECT_FALSE(st.wellFormed());
        EXPECT_EQ(st.error(), c.error);
    }
}
