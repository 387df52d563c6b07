#pragma once
// The CAM file of the benchmarks: a pocket cleared ring by ring at several
// depths, as CAM programs write it (G90 G21): every ring is four straight
// sides and four rounded corners (G3 with I/J), entered by a plunge; between
// depths a rapid lift and return.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tarvelo::bench {

inline std::string camNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// A file removed when the benchmark ends.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() { std::remove(path.c_str()); }
};

// Writes the pocket of `fileLines` lines to a new file in the temporary
// folder, its name beginning with prefix; returns its path.
inline std::string writeCamPocket(const std::string& prefix, int fileLines)
{
    const std::string name =
        (std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + ".ngc")).string();
    const auto number = camNumber;
    std::ofstream out(name);
    out << "(Tasche 40 x 30 mm, Fraeser 3 mm)\nG90 G21 G17 G94\nT1 M6\nM3 S18000\nG0 Z5\nG0 X0 Y0\n";
    int lines = 6;
    int ring = 0;
    while (lines < fileLines - 3) {
        const double depth = -0.3 * (1 + (ring / 40) % 10);
        const double inset = 0.27 * (ring % 40);
        const double x0 = inset, y0 = inset, x1 = 40 - inset, y1 = 30 - inset;
        const double r = 2.0;
        if (ring % 40 == 0) {
            out << "G0 Z2\nG0 X" << number(x0 + r) << " Y" << number(y0) << "\nG1 Z" << number(depth)
                << " F150\n";
            lines += 3;
        }
        out << "G1 X" << number(x1 - r) << " Y" << number(y0) << " F800\n"
            << "G3 X" << number(x1) << " Y" << number(y0 + r) << " I0 J" << number(r) << "\n"
            << "G1 X" << number(x1) << " Y" << number(y1 - r) << "\n"
            << "G3 X" << number(x1 - r) << " Y" << number(y1) << " I" << number(-r) << " J0\n"
            << "G1 X" << number(x0 + r) << " Y" << number(y1) << "\n"
            << "G3 X" << number(x0) << " Y" << number(y1 - r) << " I0 J" << number(-r) << "\n"
            << "G1 X" << number(x0) << " Y" << number(y0 + r) << "\n"
            << "G3 X" << number(x0 + r) << " Y" << number(y0) << " I" << number(r) << " J0\n";
        lines += 8;
        // The next ring starts further in.
        out << "G1 X" << number(x0 + 0.27 + r) << " Y" << number(y0 + 0.27) << "\n";
        ++lines;
        ++ring;
    }
    out << "G0 Z5\nM5\nM30\n";
    return name;
}

// The benchmarks' pocket of 200,000 lines, written once per benchmark
// program (prefix names the program) and removed when it ends.
inline constexpr int kCamPocketLines = 200'000;
inline const std::string& camPocketFile(const char* prefix)
{
    static const TemporaryFile file{writeCamPocket(prefix, kCamPocketLines)};
    return file.path;
}

} // namespace tarvelo::bench
