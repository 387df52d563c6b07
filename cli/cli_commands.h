#pragma once
// Each sub-command gets its arguments after the sub-command's name and returns
// the exit status. Errors go to stderr with a non-zero status.
#include <string>
#include <vector>

namespace tarvelo::cli {

using Args = std::vector<std::string>;

int runExpand(const Args& args);
int runBuffer(const Args& args);
int runRender(const Args& args);
int runRun(const Args& args);

} // namespace tarvelo::cli
