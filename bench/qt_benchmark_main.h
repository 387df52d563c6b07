#pragma once
// The main of a benchmark that needs a QApplication: on the screen there is
// (an X server such as Xvfb, for OpenGL), offscreen where there is none.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tarvelo::bench {

inline int qtBenchmarkMain(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tarvelo::bench
