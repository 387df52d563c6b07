#pragma once
// The script list ListBox1: shows the script editor's lines and selection and
// reports what the user does with them (selection, double click, dragging a
// line, the context menu with its shortcuts). It holds no lines of its own.
//
// A line is dragged with plain mouse events, not with the toolkit's drag and
// drop: that runs an event loop of its own until the drop, and a job that
// processes the window's events from inside a move would wait in it with the
// motor running and its pulses uncounted.
#include <QListWidget>

class QAction;
class QMenu;

namespace tarvelo {

class ScriptEditor;
struct ScriptChange;

class ScriptList : public QListWidget {
    Q_OBJECT
public:
    explicit ScriptList(ScriptEditor& editor, QWidget* parent = nullptr);

    // The context menu: "Zeile einfügen     " (Ctrl+E), "Zeile löschen"
    // (Delete), "Finde Element" (Ctrl+F); the shortcuts act while the list has
    // the keyboard focus. The main window adds "Ab markierter Zeile fräsen".
    QMenu* contextMenu() const { return menu_; }
    // A right click at pos (list coordinates): on a line it selects the line and
    // opens the menu just below the pointer; below the last line nothing.
    // Returns whether the menu was opened.
    bool rightClickAt(const QPoint& pos);
    // A dragged line dropped at pos (list coordinates): moves the selected line
    // onto the line there, or to the end when pos is below the last line.
    void dropSelectedAt(const QPoint& pos);
    // Whether a line may be dragged (not while a held job waits to go on with
    // the lines as they are). A drag under way when this turns false is dropped
    // nowhere.
    void setLineDraggingAllowed(bool allowed);
    bool lineDraggingAllowed() const { return draggingAllowed_; }
    // A drag is under way (the left button went down on a line and moved far enough).
    bool draggingLine() const { return dragging_; }

signals:
    // A double click on a line: the window opens the selected line's dialog.
    void editRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scriptChanged(const ScriptChange& change);
    void showLines();
    void showSelection();
    QAction* addMenuItem(const QString& text, const QString& name, const QKeySequence& shortcut);

    ScriptEditor& editor_;
    QMenu* menu_ = nullptr;
    bool showing_ = false; // the list follows the editor: no echo back
    void endDrag();

    bool draggingAllowed_ = true;
    bool pressedOnLine_ = false; // the left button went down on a line
    bool dragging_ = false;
    QPoint pressPos_;
    QPoint dropPos_;             // where the line would be dropped now
};

} // namespace tarvelo
