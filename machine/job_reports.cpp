/*
 * Copies the job's flags field by field between a JobState and the fixed-size JobFlags a report
 * carries, leaving out the direction strings. It also stores a report's text in its fixed array.
 * flagsOf takes the snapshot on the machine side, and showFlags writes it into the window's
 * picture.
 */
#include "machine/job_reports.h"

#include <cstring>

namespace tarvelo {

JobFlags flagsOf(const JobState& state) noexcept
{
    JobFlags f;
    f.Abbruch = state.Abbruch;
    f.Aktiv = state.Aktiv;
    f.FraesVorgang = state.FraesVorgang;
    f.Einfaerben = state.Einfaerben;
    f.FraesAbbruch = state.FraesAbbruch;
    f.SpindelEin = state.SpindelEin;
    f.KuehlungEin = state.KuehlungEin;
    f.PauseAngefordert = state.PauseAngefordert;
    f.Angehalten = state.Angehalten;
    f.SollWert = state.SollWert;
    f.Zeile = state.Zeile;
    f.StartZeile = state.StartZeile;
    return f;
}

void showFlags(JobState& shown, const JobFlags& f) noexcept
{
    shown.Abbruch = f.Abbruch;
    shown.Aktiv = f.Aktiv;
    shown.FraesVorgang = f.FraesVorgang;
    shown.Einfaerben = f.Einfaerben;
    shown.FraesAbbruch = f.FraesAbbruch;
    shown.SpindelEin = f.SpindelEin;
    shown.KuehlungEin = f.KuehlungEin;
    shown.PauseAngefordert = f.PauseAngefordert;
    shown.Angehalten = f.Angehalten;
    shown.SollWert = f.SollWert;
    shown.Zeile = f.Zeile;
    shown.StartZeile = f.StartZeile;
}

void JobReport::setText(std::string_view message) noexcept
{
    std::size_t n = message.size() < kMaxText ? message.size() : kMaxText;
    // When the message is cut, n steps back over UTF-8 continuation bytes so that no split
    // character is copied. For example, a two-byte character at bytes 254–255 leaves n at 254.
    if (n < message.size())
        while (n > 0 && (static_cast<unsigned char>(message[n]) & 0xC0u) == 0x80u)
            --n; // not inside a UTF-8 sequence
    std::memcpy(text.data(), message.data(), n);
    text[n] = '\0';
}

std::string_view JobReport::textView() const noexcept { return std::string_view(text.data()); }

} // namespace tarvelo
