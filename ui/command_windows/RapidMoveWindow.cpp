/*
 * Adds or edits a positioning line. buildStraightMove builds three length fields for X, Y and Z.
 * fill copies the operands of an existing line into them, and resetForNew zeroes X and Y only.
 * okClicked runs its checks in a fixed order, writes the line and, for a new line only, draws the
 * rapid move in the preview at once from X and Y; Z takes no part in that drawing.
 */
#include "ui/command_windows/RapidMoveWindow.h"

#include "core/numbers.h"
#include "core/script_line.h"
#include "preview/drawn_at_once.h"
#include "ui/command_windows/StraightMoveLayout.h"

#include <QLineEdit>

namespace tarvelo {

TFormPos::TFormPos(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Positionierung"), parent)
{
    setObjectName(QStringLiteral("FormPos"));
    // Only the Z row has a heading above it; the X and Y rows have none.
    const auto fields = buildStraightMove(
        body(), QStringLiteral("Endpunkt bestimmen    (inkremental)"),
        {{"X:", "EditX", "XTakt", Setting::XTakt, nullptr},
         {"Y:", "EditY", "YTakt", Setting::YTakt, nullptr},
         {"Z:", "EditZ", "ZTakt", Setting::ZTakt, "Ausstellen des Fräsers"}},
        services.settings, okButton());
    x_ = fields[0];
    y_ = fields[1];
    z_ = fields[2];
}

void TFormPos::resetForNew()
{
    EditX()->setText(QStringLiteral("0"));
    EditY()->setText(QStringLiteral("0"));
}

void TFormPos::fill(const std::string& line)
{
    EditX()->setText(qs(operandText(line, 'X')));
    EditY()->setText(qs(operandText(line, 'Y')));
    EditZ()->setText(qs(operandText(line, 'Z')));
}

void TFormPos::okClicked()
{
    // A positioning move must move in X or Y; Z alone is refused.
    if (refused(checkPositioning(services_.settings, ss(EditX()->text()), ss(EditY()->text()))))
        return;
    if (refused(x_->checkFits("X")) || refused(y_->checkFits("Y")) || refused(z_->checkFits("Z")))
        return;
    // Snapping comes after the range checks, so the texts read below are the snapped values, and
    // these are what checkNumbers sees and what the line holds.
    for (LengthField* f : {x_, y_, z_})
        f->snap();
    const std::string x = ss(EditX()->text());
    const std::string y = ss(EditY()->text());
    const std::string z = ss(EditZ()->text());
    if (refused(checkNumbers({x, y, z})))
        return;
    // An edited line is not drawn at once; only an added line is, and this flag keeps that choice
    // as it stood before the write.
    const bool adding = !editing();
    // A failed write closes the window through close(false) and draws nothing.
    if (!write(positioningCommand(x, y, z)))
        return close(false);
    if (adding) {
        const double dx = parseDecimal(x);
        const double dy = parseDecimal(y);
        // dx and dy are captured by value, so the drawing does not read the fields when the
        // preview later runs it.
        services_.preview.drawElement([dx, dy](Canvas& canvas, Readouts& readouts, const ViewState& view) {
            drawRapidAtOnce(canvas, view.zoom, dx, dy, readouts);
        });
    }
    close();
}

} // namespace tarvelo
