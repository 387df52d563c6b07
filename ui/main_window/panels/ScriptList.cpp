/*
 * Mirrors the script editor's lines and selection in a list widget and sends the user's actions
 * back to the editor. The list never changes lines itself: the editor's listener calls
 * scriptChanged, which rewrites the items or moves the selection, and `showing_` stops those
 * updates from coming back as selections. A line is dragged by hand: mousePressEvent notes a press
 * on a line, mouseMoveEvent starts the drag and tracks `dropPos_`, paintEvent draws the drop mark,
 * and mouseReleaseEvent ends the drag through endDrag before calling dropSelectedAt. The menu's
 * shortcuts are both widget shortcuts and checked in keyPressEvent.
 */
#include "ui/main_window/panels/ScriptList.h"

#include "core/script_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace tarvelo {

ScriptList::ScriptList(ScriptEditor& editor, QWidget* parent) : QListWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("ListBox1"));
    // Each family is tried in turn, and the monospace hint covers the case where none of them is
    // installed.
    QFont listFont;
    listFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono")});
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPixelSize(13);
    listFont.setBold(true);
    setFont(listFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(255, 251, 240)); // cream
    colours.setColor(QPalette::Text, QColor(128, 0, 0));     // maroon
    setPalette(colours);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);

    // The menu is a child of the list, so it is deleted with the list.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("PopupMenuListe"));
    connect(addMenuItem(QStringLiteral("Zeile einfügen     "), QStringLiteral("ZeileEinfuegen"),
                        QKeySequence(Qt::CTRL | Qt::Key_E)),
            &QAction::triggered, this, [this] { editor_.insertLine(); });
    connect(addMenuItem(QStringLiteral("Zeile löschen"), QStringLiteral("ZeileLoeschen"), QKeySequence(Qt::Key_Delete)),
            &QAction::triggered, this, [this] { editor_.deleteLine(); });
    menu_->addSeparator();
    connect(addMenuItem(QStringLiteral("Finde Element"), QStringLiteral("FindeElement"),
                        QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] { editor_.findElement(); });

    // setCurrentRow in showSelection also emits this signal. Without the `showing_` check, each
    // editor update would call select again with the row it just set.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_)
            editor_.select(row);
    });
    editor_.addListener([this](const ScriptChange& change) { scriptChanged(change); });
    showLines();
}

QAction* ScriptList::addMenuItem(const QString& text, const QString& name, const QKeySequence& shortcut)
{
    QAction* action = menu_->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // WidgetShortcut: the keys act only while the list has focus, so Delete in another field does
    // not delete a script line.
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action); // the shortcut acts while the list has the focus
    return action;
}

void ScriptList::scriptChanged(const ScriptChange& change)
{
    // A change to the lines also shows the selection (showLines ends with showSelection), so only
    // a change of the selection alone needs its own branch.
    if (change.lines)
        showLines();
    else if (change.selection)
        showSelection();
}

void ScriptList::showLines()
{
    showing_ = true;
    const std::vector<std::string>& lines = editor_.lines();
    // Rewrite the items in place so the list keeps its scroll position.
    while (count() > static_cast<int>(lines.size()))
        delete takeItem(count() - 1);
    // Only items whose text differs are touched. For example, with 5 items and 3 lines, items 3
    // and 4 are deleted above and items 0 to 2 are rewritten only where they changed.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const QString text = QString::fromStdString(lines[static_cast<std::size_t>(i)]);
        if (i < count()) {
            if (item(i)->text() != text)
                item(i)->setText(text);
        } else {
            addItem(text);
        }
    }
    showing_ = false;
    showSelection();
}

void ScriptList::showSelection()
{
    showing_ = true;
    // A negative row makes the list current-less. clearSelection also removes any highlight left
    // behind, and scrollToItem brings a real selection into view.
    setCurrentRow(editor_.selected());
    if (editor_.selected() < 0)
        clearSelection();
    else
        scrollToItem(currentItem());
    showing_ = false;
}

bool ScriptList::rightClickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    editor_.select(index.row());
    // The menu opens 2 pixels below the pointer, in global coordinates taken from the viewport,
    // which is the widget indexAt works in.
    menu_->popup(viewport()->mapToGlobal(pos) + QPoint(0, 2));
    return true;
}

void ScriptList::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse)
        rightClickAt(viewport()->mapFrom(this, event->pos()));
    else if (currentItem())
        menu_->popup(viewport()->mapToGlobal(visualItemRect(currentItem()).bottomLeft()));
    // The event is accepted even when no menu opened, so it does not pass on to the parent.
    event->accept();
}

void ScriptList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class handles the click first, so the line under the pointer is selected before the
    // window opens its dialog.
    QListWidget::mouseDoubleClickEvent(event);
    emit editRequested();
}

// The menu's shortcuts, also where the shortcut map does not see the list as
// focused (a window that is not active yet).
void ScriptList::keyPressEvent(QKeyEvent* event)
{
    const QKeySequence pressed(event->keyCombination());
    for (QAction* item : menu_->actions()) {
        // Separators are skipped, so an empty key sequence cannot match one of them.
        if (!item->isSeparator() && item->shortcut() == pressed) {
            item->trigger();
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

void ScriptList::mousePressEvent(QMouseEvent* event)
{
    // The base press moves the selection to the pressed line first, so a drag always carries the
    // line the user grabbed.
    QListWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    pressedOnLine_ = event->button() == Qt::LeftButton && indexAt(pos).isValid();
    pressPos_ = pos;
}

void ScriptList::mouseMoveEvent(QMouseEvent* event)
{
    // The base move is skipped while the left button is held after a press on a line, so the
    // selection does not follow the pointer.
    if (!pressedOnLine_ || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // While the button is down on a line the selection stays on it: the
    // pointer shows where it would go.
    const QPoint pos = event->position().toPoint();
    // Manhattan distance from the press point: a press at (5,20) that moves to (9,27) has gone 11
    // pixels. Nothing starts while dragging is not allowed.
    if (!dragging_ && draggingAllowed_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
    if (dragging_) {
        dropPos_ = pos;
        viewport()->update();
    }
}

void ScriptList::mouseReleaseEvent(QMouseEvent* event)
{
    // Whether to drop is read before endDrag, because endDrag clears `dragging_`. A drop bypasses
    // the base release.
    const bool drop = dragging_ && event->button() == Qt::LeftButton;
    const QPoint pos = event->position().toPoint();
    endDrag();
    if (drop) {
        event->accept();
        dropSelectedAt(pos);
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void ScriptList::endDrag()
{
    // This is cleared even when no drag started, so the next move without a new press is handled
    // by the base class.
    pressedOnLine_ = false;
    if (!dragging_)
        return;
    dragging_ = false;
    viewport()->unsetCursor();
    // The repaint erases the drop mark.
    viewport()->update();
}

void ScriptList::setLineDraggingAllowed(bool allowed)
{
    draggingAllowed_ = allowed;
    // With dragging_ cleared, the coming release does not drop the line.
    if (!allowed)
        endDrag();
}

// Where the line would land: a line dragged downwards goes after the line
// under the pointer, one dragged upwards before it, and below the last line
// to the end.
void ScriptList::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    // With no items, the last item used below would be null.
    if (!dragging_ || count() == 0)
        return;
    const QModelIndex index = indexAt(dropPos_);
    const bool after = !index.isValid() || index.row() > editor_.selected();
    const QRect target = index.isValid() ? visualRect(index) : visualItemRect(item(count() - 1));
    const int y = after ? target.bottom() : target.top();
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}

void ScriptList::dropSelectedAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    // An invalid index becomes -1, which stands for a drop below the last line.
    editor_.moveLine(editor_.selected(), index.isValid() ? index.row() : -1);
}

} // namespace tarvelo
