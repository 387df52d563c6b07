#pragma once
// What every command window shares: a modal tool window centred on the main
// window with its buttons at the bottom right, and the protocol with the script
// editor. OK checks the fields and appends the command text to the prepared
// line (cut to its number first when a double click opened the window);
// "Abbrechen" gives the prepared line back; the close box changes nothing.
#include "core/command_text.h"
#include "core/machine_settings.h"
#include "core/script_editor.h"
#include "ui/command_windows/DialogPreview.h"
#include "ui/widgets/FixedWindow.h"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace tarvelo {

class Prompter;

// What the command windows are handed by the object that owns the windows.
struct CommandWindowServices {
    ScriptEditor& editor;
    Prompter& prompter;
    const MachineSettings& settings; // read at the moment of use
    DialogPreview& preview;
};

// A modal tool window centred on the main window, as wide as its caption needs.
// Every showing puts the focus in the first field; Tab goes through the
// fields (line edits, boxes) in the order they were made, then the buttons of
// the row at the bottom, then the other buttons (presets).
class ToolWindow : public QDialog {
    Q_OBJECT
public:
    ToolWindow(const QString& caption, QWidget* parent);

    void setVisible(bool visible) override;

protected:
    // Runs on every showing once the first field has the focus. A line edit
    // that got the focus on showing has its whole text selected, so typed
    // digits replace the shown value; windows that edit a text override this.
    virtual void focusedOnShowing(QWidget* /*field*/) {}

    // Shows the refusal, if any, and gives the keyboard focus back to the
    // field it left (the box, or a click on OK, took it); the window stays
    // open with its input. True when there was one.
    bool refused(Prompter& prompter, const Check& check);

    // A button for the row at the bottom right, in the order they are made.
    // Enter never reaches it through the window: the fields decide what Enter does.
    QPushButton* addButton(const QString& caption);
    // The body above the button row.
    QWidget* body() const { return body_; }
    void showEvent(QShowEvent* event) override;

private:
    void orderFocus();

    QWidget* body_;
    QHBoxLayout* buttons_;
    std::vector<QWidget*> rowButtons_;
    std::vector<QWidget*> fields_;
    QWidget* firstField_ = nullptr;
    QPointer<QWidget> lastField_; // the field that had the keyboard focus last
    bool focusOrdered_ = false;
};

class CommandWindow : public ToolWindow {
    Q_OBJECT
public:
    CommandWindow(const CommandWindowServices& services, const QString& caption, QWidget* parent);

    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // OK: checks, writes and closes, or shows why not and stays open.
    virtual void okClicked() = 0;
    // "Abbrechen": gives the prepared line back and closes.
    virtual void cancelClicked();
    // Appends text to the prepared line (cut first when editing); false when
    // there was no line to write to.
    bool write(const std::string& text);
    void close(bool accepted = true) { done(accepted ? QDialog::Accepted : QDialog::Rejected); }
    // Shows the refusal, if any; true when there was one.
    bool refused(const Check& check);
    using ToolWindow::refused;
    bool editing() const { return services_.editor.Aendern(); }

    CommandWindowServices services_;

private:
    QPushButton* ok_;
    QPushButton* cancel_;
};

// A length field with its grey pulse label: the label follows every change of
// the text (when it can be computed), and the text snaps to whole pulses when
// the field loses the focus and when snap() is called.
class LengthField : public QObject {
public:
    LengthField(QLineEdit* edit, QLabel* pulses, Setting travel, const MachineSettings& settings);
    QLineEdit* edit() const { return edit_; }
    QLabel* pulses() const { return pulses_; }
    void snap();
    // Refuses a text too large for a script line, naming the field.
    Check checkFits(const char* name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPulses();

    QLineEdit* edit_;
    QLabel* pulses_;
    Setting travel_;
    const MachineSettings& settings_;
};

// The keyboard focus moved to another control of the window (not to a message
// box or a menu over it).
bool leavesField(const QObject* field, const QEvent* event);

// A grey pulse label as the straight-move and arc windows show them.
QLabel* makePulseLabel(QWidget* parent);

QString qs(const std::string& utf8);
std::string ss(const QString& text);

} // namespace tarvelo
