/*
 * Builds the dialog for an arc command. Four preset buttons, each showing its quarter of the
 * circle, fill the start and end angle fields. The radius field is counted in X-axis pulses. fill
 * loads the fields from an existing script line. okClicked checks the values, writes the arc line
 * and draws the arc into the preview at once.
 */
#include "ui/command_windows/ArcWindow.h"

#include "core/numbers.h"
#include "core/script_line.h"
#include "preview/drawn_at_once.h"
#include "ui/widgets/KeyFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>

#include <cmath>

namespace tarvelo {

namespace {

// The picture of a preset: its quarter of the circle, a dot where the tool
// starts and an arrowhead where it ends, so the two directions of the same
// quarter differ.
QIcon quarterPicture(const AnglePreset& preset, ArcDirection direction)
{
    constexpr double kPi = 3.14159265358979323846;
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(11, 11);
    const double r = 7;
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setPen(QPen(Qt::lightGray, 1));
    painter.drawEllipse(circle);
    // Clock angles run clockwise from the top; Qt's run counter-clockwise from 3 o'clock.
    const int aw = std::stoi(preset.aw);
    const int ew = std::stoi(preset.ew);
    const bool clockwise = direction == ArcDirection::Clockwise;
    painter.setPen(QPen(Qt::black, 1.5));
    // Qt takes angles in sixteenths of a degree, so clock angle aw becomes Qt angle 90 - aw. For
    // example, aw = 0 (the top) gives 90°, which is Qt's top. A negative span runs clockwise on
    // screen.
    painter.drawArc(circle, (90 - aw) * 16, (clockwise ? -90 : 90) * 16);
    // Maps a clock angle to a point on the 7 px circle: 0 gives (11, 4) at the top, and 90 gives
    // (18, 11) at the right, because screen y grows downwards.
    const auto at = [&](int clockDegrees) {
        const double a = clockDegrees * kPi / 180.0;
        return centre + QPointF(r * std::sin(a), -r * std::cos(a));
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(at(aw), 2.5, 2.5);
    // The direction of travel at the end, along the circle.
    const double e = ew * kPi / 180.0;
    // (cos e, sin e) is the derivative of at()'s (sin, -cos), so it is the clockwise tangent. For
    // ew = 90 it is (0, 1), straight down at 3 o'clock. Counter-clockwise travel reverses it.
    const QPointF along = QPointF(std::cos(e), std::sin(e)) * (clockwise ? 1.0 : -1.0);
    const QPointF across(-along.y(), along.x());
    // The arrowhead's tip lies 3 px ahead of the end point. Its base lies 2 px behind, spreading 3
    // px to each side.
    const QPointF tip = at(ew) + along * 3.0;
    const QPointF back = at(ew) - along * 2.0;
    painter.drawPolygon(QPolygonF{tip, back + across * 3.0, back - across * 3.0});
    return QIcon(pixmap);
}

} // namespace

ArcWindow::ArcWindow(const CommandWindowServices& services, ArcDirection direction,
                     const QString& caption, QWidget* parent)
    : CommandWindow(services, caption, parent), direction_(direction)
{
    const auto& presets = arcPresets(direction);
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);

    auto* presetRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(body());
        // The buttons are named ColorButton3 to ColorButton6.
        button->setObjectName(QStringLiteral("ColorButton%1").arg(i + 3));
        button->setFixedSize(30, 30);
        button->setIcon(quarterPicture(presets[static_cast<std::size_t>(i)], direction));
        button->setIconSize(QSize(22, 22));
        // The click handler looks the preset up again through direction_ and index i rather than
        // holding a reference from the constructor.
        connect(button, &QToolButton::clicked, this, [this, i] {
            const AnglePreset& p = arcPresets(direction_)[static_cast<std::size_t>(i)];
            aw_->setText(QString::fromUtf8(p.aw));
            ew_->setText(QString::fromUtf8(p.ew));
        });
        presetRow->addWidget(button);
        presets_[static_cast<std::size_t>(i)] = button;
    }
    presetRow->addStretch(1);
    grid->addLayout(presetRow, 0, 0, 1, 4);

    auto* radius = new QLineEdit(QStringLiteral("0"), body());
    radius->setObjectName(QStringLiteral("EditRadius"));
    radius->setFixedWidth(90);
    QLabel* pulses = makePulseLabel(body());
    pulses->setObjectName(QStringLiteral("RadiusTakt"));
    grid->addWidget(new QLabel(QStringLiteral("Radius:"), body()), 1, 0);
    grid->addWidget(radius, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("mm"), body()), 1, 2);
    grid->addWidget(pulses, 1, 3);
    KeyFilter::install(radius, okButton(), keys::digitsComma);
    // The radius is counted in pulses of the X axis.
    radius_ = new LengthField(radius, pulses, Setting::XTakt, services.settings);

    // Both angle fields start with the first preset's values.
    aw_ = new QLineEdit(QString::fromUtf8(presets[0].aw), body());
    aw_->setObjectName(QStringLiteral("EditAW"));
    ew_ = new QLineEdit(QString::fromUtf8(presets[0].ew), body());
    ew_->setObjectName(QStringLiteral("EditEW"));
    int row = 2;
    // The two angle rows go to grid rows 2 and 3. They accept digits only, while the radius field
    // also accepts a comma.
    for (const auto& [label, edit] : {std::pair{"Anfangswinkel", aw_}, std::pair{"EndWinkel", ew_}}) {
        edit->setFixedWidth(90);
        KeyFilter::install(edit, okButton(), keys::digits);
        grid->addWidget(new QLabel(QString::fromUtf8(label), body()), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("°"), body()), row, 2);
        ++row;
    }
}

void ArcWindow::fill(const std::string& line)
{
    EditRadius()->setText(qs(operandText(line, 'R')));
    aw_->setText(qs(operandText(line, 'A', 2)));
    ew_->setText(qs(operandText(line, 'E', 2)));
}

void ArcWindow::okClicked()
{
    // The checks run in order: the arc's geometry, then whether the radius fits, then the numbers.
    // The first refusal returns with the script unchanged.
    const std::string aw = ss(aw_->text());
    const std::string ew = ss(ew_->text());
    // Angles that cannot be drawn are refused before the line changes.
    if (refused(checkArc(services_.settings, ss(EditRadius()->text()), aw, ew)))
        return;
    if (refused(radius_->checkFits("Radius")))
        return;
    radius_->snap();
    // The radius is read only after snap, so the line and the drawing both use whatever snap left
    // in the field.
    const std::string r = ss(EditRadius()->text());
    if (refused(checkNumbers({r})))
        return;
    // If the line cannot be written, the window closes with false and nothing is drawn.
    if (!write(arcCommand(direction_, r, aw, ew)))
        return close(false);
    // Drawn when editing too; the redraw after the edit replaces it.
    const double radius = parseDecimal(r);
    const long long start = parseInteger(aw);
    const long long end = parseInteger(ew);
    const bool clockwise = direction_ == ArcDirection::Clockwise;
    // The lambda captures the parsed values by copy, so it needs no access to this window after it
    // closes.
    services_.preview.drawElement([=](Canvas& canvas, Readouts& readouts, const ViewState& view) {
        drawArcAtOnce(canvas, view, radius, start, end, clockwise, readouts);
    });
    // Only when the editor holds exactly two lines is the whole preview redrawn as well.
    if (services_.editor.count() == 2)
        services_.preview.neuZeichnen();
    close();
}

} // namespace tarvelo
