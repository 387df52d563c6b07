/*
 * Builds the line window from two straight-move length fields, X and Y, and turns them into a
 * cutting command on OK. OK first checks the texts as typed, then checks that each field fits a
 * script line. It then snaps both to whole pulses and checks the snapped texts as numbers. Only a
 * new line is drawn at once on the preview, from the parsed offsets.
 */
#include "ui/command_windows/LineWindow.h"

#include "core/numbers.h"
#include "core/script_line.h"
#include "preview/drawn_at_once.h"
#include "ui/command_windows/StraightMoveLayout.h"

#include <QLineEdit>

namespace tarvelo {

TFormLine::TFormLine(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Linie"), parent)
{
    setObjectName(QStringLiteral("FormLine"));
    const auto fields = buildStraightMove(
        body(), QStringLiteral("Endpunkt bestimmen    (inkremental)"),
        {{"X:", "EditX", "XTakt", Setting::XTakt, nullptr},
         {"Y:", "EditY", "YTakt", Setting::YTakt, nullptr}},
        services.settings, okButton());
    // buildStraightMove returns the fields in the order they were described, so X is first.
    x_ = fields[0];
    y_ = fields[1];
}

void TFormLine::resetForNew()
{
    EditX()->setText(QStringLiteral("0"));
    EditY()->setText(QStringLiteral("0"));
}

void TFormLine::fill(const std::string& line)
{
    EditX()->setText(qs(operandText(line, 'X')));
    EditY()->setText(qs(operandText(line, 'Y')));
}

void TFormLine::okClicked()
{
    // The zero test sees the texts as typed.
    if (refused(checkLine(services_.settings, ss(EditX()->text()), ss(EditY()->text()))))
        return;
    // The fit check comes before snap(), which leaves an overlong text untouched.
    if (refused(x_->checkFits("X")) || refused(y_->checkFits("Y")))
        return;
    // Snapping first means the written command and the drawn move use the whole-pulse lengths.
    x_->snap();
    y_->snap();
    const std::string x = ss(EditX()->text());
    const std::string y = ss(EditY()->text());
    if (refused(checkNumbers({x, y})))
        return;
    // Read before the write, from the editor's edit flag.
    const bool adding = !editing();
    // With no prepared line the window closes as rejected, and nothing is drawn.
    if (!write(lineCommand(x, y)))
        return close(false);
    if (adding) {
        const double dx = parseDecimal(x);
        const double dy = parseDecimal(y);
        services_.preview.drawElement([dx, dy](Canvas& canvas, Readouts& readouts, const ViewState& view) {
            drawCutAtOnce(canvas, view, dx, dy, readouts);
        });
    }
    // The first element of a script is drawn by a whole pass, zero-point marker included.
    if (services_.editor.count() == 2)
        services_.preview.neuZeichnen();
    close();
}

} // namespace tarvelo
