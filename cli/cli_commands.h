#pragma once
// Each sub-command gets its arguments after the sub-command's name and returns
// the exit status. Errors go to stderr with a non-zero status.
#include <iostream>
#include <string>
#include <vector>

namespace tarvelo::cli {

using Args = std::vector<std::string>;

int runExpand(const Args& args);
int runBuffer(const Args& args);
int runRender(const Args& args);
int runRun(const Args& args);

// "COMMAND: MESSAGE" on stderr; returns the exit status 1.
inline int reportFailure(const char* command, const std::string& message)
{
    std::cerr << command << ": " << message << '\n';
    return 1;
}

} // namespace tarvelo::cli
