/*
 * Switches the main window between script editing and a read-only G-code view as the file commands
 * report document changes. Opening G-code hides the script list, shows the G-code list and
 * preview, disables the editing actions while remembering their states, and puts the conversion
 * notes in the status bar; showing a script reverses all of this. show() redraws the list and
 * preview from the job and warns about a refused line. runnable() converts again and throws rather
 * than hand out a program with an error.
 */
#include "ui/main_window/GcodeView.h"

#include "core/prompter.h"
#include "ui/main_window/panels/GcodeList.h"
#include "ui/main_window/panels/PreviewPanel.h"
#include "ui/main_window/panels/ScriptList.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <stdexcept>

namespace tarvelo {
namespace {

const char* const kCaption = "Tarvelo!";
// How long the conversion's notes stand in the status bar.
constexpr int kNotesMs = 20000;

// Used by both the warning box and runnable's exception, so both say the same.
std::string errorText(const GcodeJob::Error& error)
{
    return error.message + "\nDie G-Code-Datei wird nicht gefräst, bis der Fehler behoben ist.";
}

} // namespace

GcodeView::GcodeView(GcodeViewParts parts, QObject* parent) : QObject(parent), parts_(std::move(parts))
{
    label_ = new QLabel(&parts_.statusBar);
    label_->setObjectName(QStringLiteral("GcodeHinweis"));
    parts_.statusBar.addWidget(label_);
    label_->hide();
    parts_.list.hide();
    connect(&parts_.list, &GcodeList::selectedLineChanged, this, &GcodeView::changed);
    // A conversion only redraws; the editing states, the label and the notes stay as the open left
    // them.
    parts_.files.addDocumentListener([this](FileCommands::DocumentChange change) {
        switch (change) {
        case FileCommands::DocumentChange::GcodeOpened: opened(); break;
        case FileCommands::DocumentChange::GcodeConverted:
            show();
            emit changed();
            break;
        case FileCommands::DocumentChange::ScriptShown: closed(); break;
        }
    });
}

GcodeView::~GcodeView() = default;

void GcodeView::opened()
{
    shown_ = true;
    // A second open while G-code is shown keeps the states saved before the first, so closing
    // restores the script's states rather than all-disabled ones.
    if (editingWas_.empty())
        setEditingEnabled(false);
    parts_.scriptList.hide();
    parts_.list.show();
    show();
    const QString name = QFileInfo(QString::fromStdString(job().path())).fileName();
    label_->setText(QStringLiteral("G-Code-Datei %1 geöffnet (schreibgeschützt)").arg(name));
    label_->show();
    const QString notes = notesText();
    if (!notes.isEmpty())
        parts_.statusBar.showMessage(notes, kNotesMs);
    emit changed();
}

QString GcodeView::notesText() const
{
    QString notes;
    if (job().program())
        for (const std::string& note : job().program()->notes)
            notes += (notes.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromStdString(note);
    return notes;
}

// Notes put up before the window first showed lie over the status bar's own
// texts instead of hiding them: shown again once the window is there.
void GcodeView::showNotesAgain()
{
    const QString shown = parts_.statusBar.currentMessage();
    // The message is touched only while it is still these notes; another text, or one already
    // expired, is left alone.
    if (shown.isEmpty() || shown != notesText())
        return;
    // Cleared first so the same text goes up anew and its 20 s start again.
    parts_.statusBar.clearMessage();
    parts_.statusBar.showMessage(shown, kNotesMs);
}

void GcodeView::closed()
{
    // Showing a script while no G-code is shown does nothing, so the editing states are never
    // restored twice.
    if (!shown_)
        return;
    shown_ = false;
    // Null lines with mark 0 empty the list before it is hidden.
    parts_.list.setLines(nullptr, 0);
    parts_.list.hide();
    parts_.scriptList.show();
    label_->hide();
    parts_.statusBar.clearMessage();
    setEditingEnabled(true);
    parts_.panel.showScript();
    emit changed();
}

// The list and the preview as the job stands; a refused line is marked and
// reported once.
void GcodeView::show()
{
    const auto& error = job().error();
    // Mark 0 means no line is marked when the conversion succeeded.
    parts_.list.setLines(&job().fileLines(), error ? error->fileLine : 0);
    const std::shared_ptr<const GcodeProgram> program = job().program();
    // The aliasing pointer keeps the whole program alive while the preview holds its expanded
    // table; without a program, an empty table clears the preview.
    parts_.panel.showExpandedList(program ? std::shared_ptr<const LineTable>(program, &program->expanded)
                                          : std::make_shared<const LineTable>());
    if (error)
        parts_.prompter.warn(kCaption, errorText(*error));
}

void GcodeView::refresh()
{
    // The listener's GcodeConverted case calls show(), so the view updates without a call here.
    parts_.files.refreshGcode(); // shown by the listener when it converted
}

std::shared_ptr<const GcodeProgram> GcodeView::runnable()
{
    refresh();
    // The error is checked after the refresh, so the result of that conversion decides whether
    // anything runs.
    if (const auto& error = job().error())
        throw std::runtime_error(errorText(*error));
    return job().program();
}

int GcodeView::selectedLine() const
{
    return parts_.list.selectedLine();
}

void GcodeView::setEditingEnabled(bool enabled)
{
    // Disabling records each action's state before turning it off; enabling restores those states
    // and clears the record, so enabling with nothing recorded changes nothing.
    if (!enabled) {
        editingWas_.clear();
        for (QAction* action : parts_.editing) {
            editingWas_.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
        return;
    }
    for (const auto& [action, was] : editingWas_)
        action->setEnabled(was);
    editingWas_.clear();
}

} // namespace tarvelo
