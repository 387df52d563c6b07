/*
 * Shows a job's G-code lines read-only through GcodeLines, a list model that reads its rows
 * straight out of a LineTable the caller keeps. setLines resets the model, then makes the marked
 * line current and centres it. selectedLine reports a row only while that row is both current and
 * selected. Changes of the current row and of the selection both go out as one selectedLineChanged
 * signal. A right click on a row makes that row current before the context menu opens.
 */
#include "ui/main_window/panels/GcodeList.h"

#include <QAbstractListModel>
#include <QBrush>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

namespace tarvelo {

// The file's lines as rows, straight from the job's table.
class GcodeLines final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A full reset: the view drops every row and asks rowCount and data again for the new table.
    void setLines(const LineTable* lines, std::size_t marked)
    {
        beginResetModel();
        lines_ = lines;
        marked_ = marked;
        endResetModel();
    }
    std::size_t marked() const { return marked_; }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: a row has no children, and no table gives no rows.
        if (parent.isValid() || !lines_)
            return 0;
        // A QListView counts rows in int; the size bound of the file keeps it far below.
        return static_cast<int>(std::min<std::size_t>(lines_->size(), INT_MAX));
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!lines_ || !index.isValid())
            return {};
        const auto row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole)
        {
            // Built from the line's bytes as UTF-8 on each call; nothing is cached per line.
            const std::string_view line = (*lines_)[row];
            return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        }
        // marked_ is 1-based and row is 0-based: marked_ 5 colours row 4, and marked_ 0 matches no
        // row.
        if (role == Qt::BackgroundRole && marked_ == row + 1)
            return QBrush(QColor(255, 160, 160));
        return {};
    }

private:
    const LineTable* lines_ = nullptr;
    std::size_t marked_ = 0;
};

GcodeList::GcodeList(QWidget* parent) : QListView(parent), model_(new GcodeLines(this)), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("GcodeListe"));
    setModel(model_);
    // One row height lets the view skip measuring each row of a long file.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    menu_->setObjectName(QStringLiteral("GcodeKontextmenue"));
    // A mouse click makes the row current before it selects it, so the current
    // row alone would report "nothing selected" for the clicked line.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emit selectedLineChanged(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit selectedLineChanged(); });
}

GcodeList::~GcodeList() = default;

void GcodeList::setLines(const LineTable* lines, std::size_t markedLine)
{
    model_->setLines(lines, markedLine);
    // 0 means no mark. Otherwise the 1-based number is turned into a row: markedLine 12 makes row
    // 11 current and scrolls it to the middle.
    if (markedLine > 0) {
        const QModelIndex marked = model_->index(static_cast<int>(markedLine - 1));
        setCurrentIndex(marked);
        scrollTo(marked, QAbstractItemView::PositionAtCenter);
    }
    // Sent with or without a mark, since a new table changes what selectedLine refers to.
    emit selectedLineChanged();
}

int GcodeList::selectedLine() const
{
    const QModelIndex current = currentIndex();
    // The current row counts only when it is also selected; a current but unselected row gives -1.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

std::size_t GcodeList::markedLine() const { return model_->marked(); }

void GcodeList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    // A click below the last row opens no menu.
    if (!at.isValid())
        return;
    // In single selection, setCurrentIndex also selects the row, so the menu's actions see the
    // clicked row as selectedLine.
    setCurrentIndex(at);
    menu_->popup(event->globalPos());
}

} // namespace tarvelo
