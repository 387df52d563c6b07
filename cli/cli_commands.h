#pragma once
// Each sub-command gets its arguments after the sub-command's name and returns
// the exit status. Errors go to stderr with a non-zero status.
#include <exception>
#include <map>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace tarvelo::cli {

using Args = std::vector<std::string>;

int runExpand(const Args& args);
int runBuffer(const Args& args);
int runRender(const Args& args);
int runExport(const Args& args);
int runRun(const Args& args);

// "COMMAND: MESSAGE" on stderr; returns the exit status 1.
inline int reportFailure(const char* command, const std::string& message)
{
    std::cerr << command << ": " << message << '\n';
    return 1;
}

// Reads "FILE" with options: each option of `values` takes the next argument
// (which must not be empty), each of `flags` stands alone. Returns false for a
// usage error: an unknown option, a missing value, a second file or none.
bool readArguments(const Args& args, std::string& file, const std::map<std::string, std::string*>& values,
                   const std::map<std::string, bool*>& flags = {});

// The German text of an error that ends a command: its own message, or for an
// exhausted memory (std::bad_alloc, whose what() is no sentence) the program's.
std::string errorText(const std::exception& error);

} // namespace tarvelo::cli
