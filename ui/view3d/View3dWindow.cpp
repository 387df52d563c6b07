/*
 * A separate top-level window around a PathView, with a row of view buttons, a legend of the
 * colours and a red note line. The constructor checks for OpenGL and makes the view only when it
 * can work; without it the buttons stay unconnected and the note explains why. setPath and
 * setRunLines keep their own copy of the path and run range and pass them on to the view when
 * there is one. showLegend reads that copy to print the Z range of the colour scale.
 */
#include "ui/view3d/View3dWindow.h"

#include "core/numbers.h"
#include "ui/view3d/PathView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvelo {
namespace {

// Whether a QOpenGLWidget can be shown in a window here: not on the platforms
// without windows of their own (offscreen, minimal), and not without an
// OpenGL context.
bool openGlInWindows()
{
    // These platforms cannot show a QOpenGLWidget, whatever a context would report.
    const QString platform = QGuiApplication::platformName();
    if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
        return false;
    // A throwaway context: only whether it can be created matters.
    QOpenGLContext context;
    return context.create();
}

// Millimetres as the script writes them, to the thousandth.
QString millimetres(float value)
{
    // The value is rounded to three decimals first, so 12.34567 goes to formatGeneral as 12.346.
    return QString::fromStdString(formatGeneral(std::round(static_cast<double>(value) * 1000.0) / 1000.0));
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
View3dWindow::View3dWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Ansicht3D"));
    setWindowTitle(QStringLiteral("3D-Ansicht"));
    resize(720, 540);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    // view_ stays null without OpenGL, and every later use checks it.
    if (openGlInWindows())
        view_ = new PathView(this);

    struct ButtonInfo {
        const char* name;
        const char* text;
        Qt::Key key;
        const char* hint;
    };
    static constexpr ButtonInfo kButtons[] = {
        {"ButtonEinpassen", "Einpassen", Qt::Key_0, "Den ganzen Pfad zeigen (Taste 0)"},
        {"ButtonOben", "Oben", Qt::Key_1, "Von oben (Taste 1)"},
        {"ButtonVorne", "Vorne", Qt::Key_2, "Von vorne (Taste 2)"},
        {"ButtonSeite", "Seite", Qt::Key_3, "Von rechts (Taste 3)"},
        {"ButtonIso", "Iso", Qt::Key_4, "Schräg von vorne rechts oben (Taste 4)"},
    };
    for (const ButtonInfo& info : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(info.text), this);
        button->setObjectName(QString::fromUtf8(info.name));
        button->setShortcut(QKeySequence(info.key));
        button->setToolTip(QString::fromUtf8(info.hint));
        // The buttons never take focus from the view, and their digit shortcuts still reach them.
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    if (view_) {
        // Buttons are found again by object name, so these names must match kButtons.
        connect(button(QStringLiteral("ButtonEinpassen")), &QPushButton::clicked, view_, &PathView::fit);
        const std::pair<const char*, PathView::Preset> presets[] = {{"ButtonOben", PathView::Preset::Top},
                                                                     {"ButtonVorne", PathView::Preset::Front},
                                                                     {"ButtonSeite", PathView::Preset::Side},
                                                                     {"ButtonIso", PathView::Preset::Iso}};
        // Each lambda captures its own preset by value.
        for (const auto& [name, preset] : presets)
            connect(button(QString::fromUtf8(name)), &QPushButton::clicked, view_,
                    [this, p = preset] { view_->showPreset(p); });
    }

    // Without a view, a stretch keeps the labels at the bottom.
    if (view_)
        layout->addWidget(view_, 1);
    else
        layout->addStretch(1);
    legend_ = new QLabel(this);
    legend_->setObjectName(QStringLiteral("Legende"));
    legend_->setWordWrap(true);
    layout->addWidget(legend_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("Hinweis"));
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #b00000"));
    // The note stays hidden until there is something to say.
    note_->hide();
    layout->addWidget(note_);
    // There is no path yet, so the legend has no Z range.
    showLegend();
    // A failed shader build puts the program log into the note.
    if (view_)
        connect(view_, &PathView::unavailable, this, [this](const QString& why) { showUnavailable(why); });
    else
        showUnavailable({});
}

void View3dWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The view makes its OpenGL context when it is first shown; a system
    // without one gets a word instead of an empty picture.
    QTimer::singleShot(0, this, [this] {
        // This runs once the show has been processed, when the view has tried to make its context.
        if (view_ && !view_->isValid())
            showUnavailable({});
    });
}

void View3dWindow::showUnavailable(const QString& why)
{
    // A reason, when one is given, follows after a space.
    note_->setText(QStringLiteral("OpenGL steht auf diesem System nicht zur Verfügung; die 3D-Ansicht kann nicht "
                                  "gezeichnet werden.") +
                   (why.isEmpty() ? QString() : QStringLiteral(" ") + why));
    note_->show();
}

// Returns nullptr when no child has that name.
QPushButton* View3dWindow::button(const QString& name) const { return findChild<QPushButton*>(name); }

void View3dWindow::setPath(std::shared_ptr<const Path3d> path, bool frame)
{
    QString note;
    // The path error comes first, then the fallback-travel notice, joined with a space when both
    // are present.
    if (path && path->error)
        note = QString::fromStdString(*path->error);
    if (path && path->fallbackTravel)
        note += QStringLiteral("%1Der Weg zwischen zwei Signalen ist nicht für alle Achsen eingetragen; "
                               "die Ansicht rechnet dort mit %2 mm.")
                    .arg(note.isEmpty() ? QString() : QStringLiteral(" "), QString::fromUtf8(kFallbackTravelText));
    // path is copied here before the move below empties it.
    path_ = path;
    // Without a view the note is left alone, so the OpenGL notice stays.
    if (view_) {
        note_->setText(note);
        note_->setVisible(!note.isEmpty());
        view_->setPath(std::move(path), frame);
    }
    showLegend();
}

void View3dWindow::setRunLines(std::size_t first, std::size_t end)
{
    // The same clamp as PathView::setRunLines.
    run_ = {first, std::max(first, end)};
    if (view_)
        view_->setRunLines(first, end);
}

void View3dWindow::showLegend()
{
    QString depths;
    const std::shared_ptr<const Path3d>& path = path_;
    // The same box choice as PathView::paintGL, so the printed range matches the colour scale.
    const PathBox* cuts = path ? (path->depthBox.empty ? &path->cutBox : &path->depthBox) : nullptr;
    if (cuts && !cuts->empty)
        depths = QStringLiteral(" (Z %1 bis %2 mm)").arg(millimetres(cuts->min.z), millimetres(cuts->max.z));
    legend_->setText(QStringLiteral("Schnitte nach Tiefe: blau die tiefsten, gelb die höchsten%1 · rot: Eilgang und "
                                    "Positionierung · blass: schon gefahren · violett: das Werkzeug. Linke Maustaste "
                                    "dreht, rechte verschiebt, das Mausrad zoomt.")
                         .arg(depths));
}

} // namespace tarvelo
