/*
 * Adds or edits a line that moves Z alone, with one length field. When the window shows for an
 * edit, it asks the preview to save the Z read-out in remembered_ and to replace it by the height
 * before the edited line. Cancel puts the saved read-out back. OK writes the line, adds Z to the
 * read-out and draws the Z gauge. remembered_ is set only inside the preview's drawing call made
 * on showing.
 */
#include "ui/command_windows/ZInfeedWindow.h"

#include "core/numbers.h"
#include "core/script_line.h"
#include "preview/drawn_at_once.h"
#include "ui/command_windows/StraightMoveLayout.h"

#include <QLineEdit>

namespace tarvelo {

TFormZV::TFormZV(const CommandWindowServices& services, QWidget* parent)
    : CommandWindow(services, QStringLiteral(" Z-Verstellung"), parent)
{
    setObjectName(QStringLiteral("FormZV"));
    const auto fields = buildStraightMove(body(), QStringLiteral("Endhöhe bestimmen   (inkremental)"),
                                          {{"Z:", "EditZ", "ZTakt", Setting::ZTakt, nullptr}},
                                          services.settings, okButton());
    z_ = fields[0];
}

void TFormZV::fill(const std::string& line)
{
    EditZ()->setText(qs(operandText(line, 'Z')));
}

void TFormZV::showEvent(QShowEvent* event)
{
    CommandWindow::showEvent(event);
    // A new line leaves the read-out unchanged on showing.
    if (!editing())
        return;
    // The read-out shows the height before the edited line while the window is open.
    const std::string z = ss(EditZ()->text());
    // this is captured so that the drawing can write remembered_; z is captured by value as the
    // field text stood on showing.
    services_.preview.drawElement([this, z](Canvas&, Readouts& readouts, const ViewState&) {
        remembered_ = readouts.zPosmm;
        // remembered_ is set even when the subtraction gives no value, in which case the read-out
        // stays as it was.
        if (const auto before = subtractFromDepth(readouts.zPosmm, z))
            readouts.zPosmm = *before;
    });
}

void TFormZV::okClicked()
{
    if (refused(checkZInfeed(services_.settings, ss(EditZ()->text()))))
        return;
    if (refused(z_->checkFits("Z")))
        return;
    z_->snap();
    const std::string z = ss(EditZ()->text());
    if (refused(checkNumbers({z})))
        return;
    if (!write(zInfeedCommand(z)))
        return close(false);
    // Runs for added and edited lines alike. If the addition gives no value, the read-out keeps
    // its old text and the gauge uses that.
    services_.preview.drawElement([z](Canvas& canvas, Readouts& readouts, const ViewState&) {
        if (const auto after = addToDepth(readouts.zPosmm, z))
            readouts.zPosmm = *after;
        double depth = 0.0;
        // The gauge is drawn only when the read-out parses as a decimal.
        if (tryParseDecimal(readouts.zPosmm, depth))
            drawZGaugeAtOnce(canvas, depth, readouts);
    });
    close();
}

void TFormZV::cancelClicked()
{
    // Only an edit replaced the read-out on showing, so only an edit puts it back.
    if (editing())
        services_.preview.drawElement([this](Canvas&, Readouts& readouts, const ViewState&) {
            readouts.zPosmm = remembered_;
        });
    CommandWindow::cancelClicked();
}

} // namespace tarvelo
