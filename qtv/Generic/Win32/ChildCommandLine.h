#pragma once

#include <string>

// One argument written so that the C runtime's command-line parser gives it
// back unchanged, whatever blanks, quotes or backslashes it holds.
std::string quoteArgument(const std::string& argument);

// The command line of the interpreter child: the interpreter's path and the
// script's path, each quoted, so that a path with blanks stays one argument.
// The program itself is named apart from this line when the child is
// created, so the line can never select another program.
std::string childCommandLine(const std::string& interpreter, const std::string& script);
