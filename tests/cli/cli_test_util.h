#pragma once
// Runs tarvelo-cli as a child process and collects its exit status and output.
#include <array>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

namespace tarvelo::test {

struct CliResult {
    int status = -1;
    std::string out; // stdout
    std::string err; // stderr
};

// A whole file, bytes as they are (golden files).
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string dataPath(const std::string& name) { return std::string(TARVELO_TEST_DATA) + "/" + name; }

// args is appended to the tarvelo-cli path as it stands (quote paths with blanks);
// shellPrefix runs before it in the same shell (e.g. "ulimit -f 1; ").
inline CliResult runCli(const std::string& args, const std::string& shellPrefix = "")
{
    CliResult r;
    char errName[] = "/tmp/tarvelo-cli-err-XXXXXX";
    int fd = mkstemp(errName);
    if (fd >= 0) close(fd);
    const std::string cmd = shellPrefix + "'" + TARVELO_CLI + "' " + args + " 2>'" + errName + "'";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    if (FILE* e = fopen(errName, "rb")) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        fclose(e);
    }
    remove(errName);
    return r;
}

} // namespace tarvelo::test
