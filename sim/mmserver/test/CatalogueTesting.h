// A catalogue service over a fixture text, with a clock the test moves,
// asked with statements as the clients write them.
#pragma once

#include "Catalogue.h"
#include "CatalogueFixture.h"
#include "CatalogueService.h"
#include "Statement.h"

#include <chrono>
#include <string>
#include <vector>

namespace catalogue {

class ServiceUnderTest {
public:
    explicit ServiceUnderTest(const std::string& fixture)
        : cat_([this] { return wall_; }), service_(cat_, [this] { return steady_; })
    {
        loadFixture(cat_, fixture, "test.cat");
    }

    // The answers to one statement that came on `connection`: each sent
    // text, "to N: " before it when it goes to another connection, with
    // "+N ms" for a delay before the next.
    std::vector<std::string> ask(const std::string& statement, int connection = 0)
    {
        std::vector<std::string> out;
        auto answers = service_.handle(Statement::parse(statement, connection));
        if (!answers)
            return {"(not served)"};
        for (const Answer& a : *answers) {
            if (a.kind == Answer::Kind::Delay)
                out.push_back("+" + std::to_string(a.duration.count()) + " ms");
            else if (a.connection != 0 && a.connection != connection)
                out.push_back("to " + std::to_string(a.connection) + ": " + trimmed(a.text));
            else
                out.push_back(trimmed(a.text));
        }
        return out;
    }

    // The last answer to a statement (its final when it came at once).
    std::string final(const std::string& statement)
    {
        auto answers = ask(statement);
        return answers.empty() ? std::string() : answers.back();
    }

    // The data clauses of a success final; the whole final otherwise.
    std::string data(const std::string& statement)
    {
        std::string f = final(statement);
        const std::string head = "response task[\"T\"] success";
        if (f.rfind(head, 0) != 0 || f.back() != ';')
            return f;
        std::string rest = f.substr(head.size(), f.size() - head.size() - 1);
        return rest.empty() ? rest : rest.substr(1);
    }

    // The values that show reports for the match, clause after clause.
    std::string show(const std::string& report, const std::string& match)
    {
        return data("show task[\"T\"] report[" + report + "] match[" + match + "];");
    }

    void wait(std::chrono::milliseconds ms)
    {
        steady_ += ms;
        wall_ += ms;
    }

    Catalogue& catalogue() { return cat_; }

private:
    static std::string trimmed(std::string s)
    {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    std::chrono::system_clock::time_point wall_ = std::chrono::system_clock::from_time_t(1700000000);
    std::chrono::steady_clock::time_point steady_{};
    Catalogue cat_;
    CatalogueService service_;
};

// response task["T"] success <data>; as the service writes it.
inline std::string successWith(const std::string& data = "", const std::string& task = "T")
{
    return "response task[\"" + task + "\"] success" + (data.empty() ? "" : " " + data) + ";";
}

inline std::string acceptedFor(const std::string& task = "T")
{
    return "response task[\"" + task + "\"] accepted;";
}

// The message id of an error final, or the final itself when it is none.
inline std::string messageId(const std::string& final)
{
    auto at = final.find("error [\"");
    return at == std::string::npos ? final : final.substr(at + 8, 8);
}

} // namespace catalogue
