/*
 * Connects the start, abort, spindle and coolant actions to the job functions and implements
 * JobView, through which the job switches the window's controls. The handlers are registered on
 * the shared actions, so the main window's buttons and the toolbar copies run the same code. An
 * editor listener keeps the spindle and coolant colours in step with selection and line changes.
 * MainState holds the shared flags: Aktiv drives the editor's editing guard, and FraesAbbruch is
 * what stopForClose raises. machine_ is built from events_ and display_, so those two must stay
 * declared before it.
 */
#include "ui/JobControls.h"

#include "core/expansion.h"
#include "core/script_editor.h"
#include "machine/outputs.h"
#include "ui/CommandButtons.h"
#include "ui/MainState.h"
#include "ui/PreviewPanel.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace tarvelo {
namespace {

const QString kFraesBtn = QStringLiteral("FraesBtn");
const QString kButtonAbbruch = QStringLiteral("ButtonAbbruch");
const QString kSpindle = QStringLiteral("ColorButton16");
const QString kCoolant = QStringLiteral("ColorButton17");

// Every button that shows the action: the main window's and the toolbar's.
void setFaceColour(QAction* action, const QColor& colour)
{
    for (QObject* user : action->associatedObjects()) {
        auto* button = qobject_cast<QToolButton*>(user);
        if (!button)
            continue;
        // An invalid QColor means no colour: the button gets a default palette and stops filling
        // its background.
        if (colour.isValid()) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Button, colour);
            button->setPalette(palette);
            button->setAutoFillBackground(true);
        } else {
            button->setPalette(QPalette());
            button->setAutoFillBackground(false);
        }
    }
}

} // namespace

JobControls::JobControls(JobControlsParts parts, QObject* parent)
    : QObject(parent),
      parts_(parts),
      events_([this] { syncEditingGuard(); }),
      display_(&parts.panel),
      machine_{parts.port, parts.clock, events_, parts.settings, parts.prompter, display_}
{
    CommandActions& actions = parts_.actions;
    actions.provide(kFraesBtn, [this] { FraesBtnClick(); });
    actions.provide(kButtonAbbruch, [this] { ButtonAbbruchClick(); });
    // Abort starts disabled; it is enabled only through setAbortEnabled.
    actions.action(kButtonAbbruch)->setEnabled(false);
    actions.provide(kSpindle, [this] { ColorButton16Click(); });
    actions.provide(kCoolant, [this] { ColorButton17Click(); });
    parts_.editor.addListener([this](const ScriptChange& change) {
        if (change.selection || change.lines)
            showButtonColours();
    });
}

JobControls::~JobControls() = default;

void JobControls::setLockedControls(std::vector<QMenu*> menus, std::vector<QSlider*> zoomBars)
{
    menus_ = std::move(menus);
    zoomBars_ = std::move(zoomBars);
}

void JobControls::syncEditingGuard()
{
    parts_.editor.setAktiv(parts_.state.Aktiv);
}

void JobControls::FraesBtnClick()
{
    if (running_)
        return; // a second click while the job winds down after a time-out
    // running_ stays set for the whole job call, so a start click delivered while the job function
    // is still running returns at the check above.
    running_ = true;
    const JobEnd end = tarvelo::FraesBtnClick(machine_, parts_.state, *this, buffer_);
    // Aktiv may have changed during the job, so the editing guard is synced again before the
    // window goes idle.
    syncEditingGuard();
    running_ = false;
    if (end == JobEnd::NotStarted)
        return;
    // A close requested during the job runs only now, after the outputs are switched off. The
    // callback is moved out and then explicitly cleared, because a moved-from std::function is
    // left in an unspecified state. A job that never started returns earlier and keeps the pending
    // close.
    if (closeAfterJob_) {
        trySwitchOutputsOff(parts_.port, parts_.settings);
        auto closeNow = std::move(closeAfterJob_);
        closeAfterJob_ = nullptr;
        closeNow();
    }
    emit jobEnded(end);
}

void JobControls::ButtonAbbruchClick()
{
    tarvelo::ButtonAbbruchClick(machine_, parts_.state);
}

void JobControls::stopForClose(std::function<void()> closeNow)
{
    closeAfterJob_ = std::move(closeNow);
    // Only raises the abort flag. The running job winds down, and FraesBtnClick then calls
    // closeNow.
    parts_.state.FraesAbbruch = true;
}

void JobControls::toggleLine(bool (ScriptEditor::*isOn)() const, const char* onCode, const char* offCode)
{
    if (parts_.state.Aktiv)
        return;
    ScriptEditor& editor = parts_.editor;
    if (!editor.NeueZeile())
        return;
    // The state at the line the command goes into: NeueZeile may have
    // selected a new last line, whose state differs from the old selection's.
    const bool on = (editor.*isOn)();
    // Appends the opposite of the current state. With the spindle on the button writes M05; with
    // it off it writes M03.
    editor.appendCommand(on ? offCode : onCode); // sets Geaendert
    showButtonColours();
}

// The button toggles the state at the line it writes to.
void JobControls::ColorButton16Click()
{
    toggleLine(&ScriptEditor::SpindelEinCheck, "M03", "M05");
}

void JobControls::ColorButton17Click()
{
    toggleLine(&ScriptEditor::KuehlungEinCheck, "M07", "M09");
}

void JobControls::showButtonColours()
{
    setFaceColour(parts_.actions.action(kSpindle), parts_.editor.SpindelEinCheck() ? QColor(Qt::red) : QColor());
    setFaceColour(parts_.actions.action(kCoolant), parts_.editor.KuehlungEinCheck() ? QColor(Qt::green) : QColor());
}

// ---- what the window shows of the job ---------------------------------------

void JobControls::setControlsEnabled(bool enabled)
{
    // Disabling the menu's own action greys its title in the menu bar, so the whole menu cannot be
    // opened.
    for (QMenu* menu : menus_)
        menu->menuAction()->setEnabled(enabled);
    for (QSlider* zoom : zoomBars_)
        zoom->setEnabled(enabled);
    parts_.panel.ScrollBarX()->setEnabled(enabled);
    parts_.panel.ScrollBarY()->setEnabled(enabled);
}

void JobControls::setAbortEnabled(bool enabled)
{
    parts_.actions.action(kButtonAbbruch)->setEnabled(enabled);
    // Each change of the abort button also resyncs the editing guard with Aktiv.
    syncEditingGuard();
}

void JobControls::setJobDisplaysVisible(bool visible)
{
    parts_.panel.showJobDisplays(visible);
}

void JobControls::expandLoops()
{
    tarvelo::expandLoops(parts_.editor.lines());
}

void JobControls::redraw()
{
    parts_.panel.NeuZeichnen();
}

void JobControls::drawZeroPoint()
{
    parts_.panel.MachNullPunkt();
}

const std::vector<std::string>& JobControls::expandedList() const
{
    // The expanded lines are read from the panel's buffer list, not from buffer_, which is handed
    // to the job function.
    return parts_.panel.pufferBox();
}

} // namespace tarvelo
