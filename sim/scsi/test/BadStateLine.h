// Saved-state lines a device model must refuse, and the check that its
// error names what is wrong: one table shape for every model's tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

struct BadLine {
    const char* name;
    std::string line;
    std::string message; // what the error must hold
};

inline std::ostream& operator<<(std::ostream& os, const BadLine& c)
{
    return os << c.name;
}

inline std::string badLineName(const testing::TestParamInfo<BadLine>& info)
{
    return info.param.name;
}

// Loading `text` into a `Model` must throw std::runtime_error holding `message`.
template <class Model>
void expectRefused(const std::string& text, const std::string& message)
{
    try {
        Model model(text);
        ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
}
