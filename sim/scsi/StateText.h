// Reading the models' saved state: one setting per line, words separated
// by blanks, "#" lines and empty lines ignored.
#pragma once

#include <string>
#include <vector>

namespace StateText {

std::vector<std::string> words(const std::string& line);

// The text after the first word and its blanks (values that hold blanks).
std::string rest(const std::string& line);

// Throws std::runtime_error naming the line when `w` holds fewer than
// `count` values after the setting's name.
void require(const std::vector<std::string>& w, std::size_t count, const std::string& line);

// A number in C notation (decimal, 0x hexadecimal) of up to 64 bits;
// throws std::runtime_error naming the line when the word is not one.
unsigned long long number(const std::string& word, const std::string& line);

// Every line of `text` that holds a setting.
std::vector<std::string> settings(const std::string& text);

std::string hex(const std::vector<unsigned char>& bytes);
// Throws std::runtime_error naming the line on an odd length or a non-hex digit.
std::vector<unsigned char> unhex(const std::string& text, const std::string& line);

} // namespace StateText
