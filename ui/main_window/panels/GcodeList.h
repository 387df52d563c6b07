#pragma once
// The list of a G-code file open as a job: its lines as they stand in the
// file, read-only, in place of the script list. A file of hundreds of
// thousands of lines is shown through a model over the lines the job holds,
// with rows of one height, so nothing is copied per line and only the visible
// rows are laid out. A line the conversion refused is marked.
#include "core/line_table.h"

#include <QListView>

#include <vector>
#include <string>

class QMenu;

namespace tarvelo {

class GcodeLines;

class GcodeList : public QListView {
    Q_OBJECT
public:
    explicit GcodeList(QWidget* parent = nullptr);
    ~GcodeList() override;

    // Shows these lines (kept by the caller until the next setLines); marks
    // the 1-based markedLine (0 for none) and selects it.
    void setLines(const LineTable* lines, std::size_t markedLine);
    // The 0-based selected line, -1 for none.
    int selectedLine() const;
    // The 1-based marked line, 0 for none.
    std::size_t markedLine() const;
    // The context menu; the main window adds "Ab markierter Zeile fräsen".
    QMenu* contextMenu() const { return menu_; }

signals:
    void selectedLineChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    GcodeLines* model_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace tarvelo
