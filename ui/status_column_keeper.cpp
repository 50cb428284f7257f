#include "status_column_keeper.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace {

constexpr int kStatusColumn = 1;

}  // namespace

StatusColumnKeeper::StatusColumnKeeper(QTableView& table, int first_width, int last_width)
    : QObject(&table),
      table_(table),
      first_width_(first_width),
      least_last_width_(last_width),
      last_width_(last_width) {
    table_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_.installEventFilter(this);
    table_.viewport()->installEventFilter(this);
    // A row comes empty and gets its texts after: each is a change of data.
    const QAbstractItemModel* model = table_.model();
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                if (top_left.column() <= kStatusColumn && kStatusColumn <= bottom_right.column()) {
                    Widen(top_left.row(), bottom_right.row());
                }
            });
    // Later, from the event loop: a table being destroyed empties its model after its
    // header and scroll bars are gone (and this keeper with it, before the call comes).
    connect(model, &QAbstractItemModel::rowsRemoved, this, &StatusColumnKeeper::Remeasure,
            Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &StatusColumnKeeper::Remeasure,
            Qt::QueuedConnection);
    Remeasure();
}

bool StatusColumnKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_.viewport() && event->type() == QEvent::Resize) {
        Fit();
    } else if (watched == &table_ &&
               (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        // The window's skin comes just before it is first shown.
        widths_.clear();
        Remeasure();
    }
    return false;
}

// Reckoned from the table itself, which has its size from the start, rather than from its
// viewport, which gets one only once the window is shown.
void StatusColumnKeeper::Fit() {
    const QScrollBar* bar = table_.verticalScrollBar();
    const int bar_width = bar->isVisibleTo(&table_) ? bar->sizeHint().width() : 0;
    const int room = table_.width() - 2 * table_.frameWidth() - bar_width - last_width_;
    QHeaderView* columns = table_.horizontalHeader();
    columns->resizeSection(kStatusColumn, last_width_);
    columns->resizeSection(0, std::max(0, std::min(first_width_, room)));
}

void StatusColumnKeeper::Widen(int first_row, int last_row) {
    const int needed = NeededWidth(first_row, last_row);
    if (needed > last_width_) {
        last_width_ = needed;
        Fit();
    }
}

void StatusColumnKeeper::Remeasure() {
    last_width_ = std::max(least_last_width_, NeededWidth(0, table_.model()->rowCount() - 1));
    Fit();
}

int StatusColumnKeeper::NeededWidth(int first_row, int last_row) {
    // A row comes empty and gets its texts after: each is a change of data.
    const QAbstractItemModel* model = table_.model();
    int needed = 0;
    for (int row = first_row; row <= last_row; ++row) {
        needed = std::max(needed, WidthOf(model->index(row, kStatusColumn)));
    }
    return std::min(needed, table_.width() / 2);
}

// As the view itself sizes a column to its contents: the item's size hint and the grid line.
int StatusColumnKeeper::WidthOf(const QModelIndex& index) {
    const QString text = index.data().toString();
    if (const auto known = widths_.constFind(text); known != widths_.constEnd()) {
        return *known;
    }
    QStyleOptionViewItem option;
    option.initFrom(&table_);
    option.font = table_.font();
    option.fontMetrics = table_.fontMetrics();
    option.widget = &table_;
    const int width = table_.itemDelegateForIndex(index)->sizeHint(option, index).width() +
                      (table_.showGrid() ? 1 : 0);
    widths_.insert(text, width);
    return width;
}
