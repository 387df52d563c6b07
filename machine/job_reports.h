#pragma once
// What a job on the machine thread tells the window, as plain fixed-size
// records through a ReportRing: no allocation and no lock on the way, so the
// job may report from inside a poll (the time left, every quarter second of a
// move). Every report carries the job's flags as they stand at that moment;
// the window draws from the flags of the last report it handled and never
// writes them back.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "machine/job.h"
#include "machine/job_state.h"
#include "machine/report_ring.h"

namespace tarvelo {

// JobState without the last directions (which only the moves need).
struct JobFlags {
    bool Abbruch = false;
    bool Aktiv = false;
    bool FraesVorgang = false;
    bool Einfaerben = false;
    bool FraesAbbruch = false;
    bool SpindelEin = false;
    bool KuehlungEin = false;
    bool PauseAngefordert = false;
    bool Angehalten = false;
    int SollWert = 0;
    int Zeile = 0;
    int StartZeile = 1;
};

JobFlags flagsOf(const JobState& state) noexcept;
// Puts the reported flags into the window's picture of the job.
void showFlags(JobState& shown, const JobFlags& flags) noexcept;

enum class JobReportKind : unsigned char {
    Flags,           // only the flags changed (a command was applied)
    ControlsEnabled, // JobView::setControlsEnabled(on)
    AbortEnabled,    // JobView::setAbortEnabled(on)
    DisplaysVisible, // JobView::setJobDisplaysVisible(on)
    PathMarked,      // JobView::markPath(): the yellow pass (Einfaerben, StartZeile)
    LineRun,         // the line Zeile has run: draw it over the yellow path
    ZeroPoint,       // JobView::drawZeroPoint()
    Progress,        // JobView::showProgress(progress)
    Held,            // JobView::setHeld(on)
    HoldMessage,     // JobView::showHoldMessage(text), empty when it goes on
};

struct JobReport {
    static constexpr std::size_t kMaxText = 255;

    JobReportKind kind = JobReportKind::Flags;
    bool on = false;
    JobFlags flags;
    JobProgress progress;
    std::array<char, kMaxText + 1> text{}; // NUL-terminated

    // The text, cut to kMaxText bytes at a character boundary (UTF-8).
    void setText(std::string_view message) noexcept;
    std::string_view textView() const noexcept;
};

// Room for a few seconds of lines even when the window is held up.
using JobReportRing = ReportRing<JobReport, 1024>;

} // namespace tarvelo
