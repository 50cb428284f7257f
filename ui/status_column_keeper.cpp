#include "status_column_keeper.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

StatusColumnKeeper::StatusColumnKeeper(QTableView& table, int first_width, int last_width)
    : QObject(&table), table_(table), first_width_(first_width), last_width_(last_width) {
    table_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_.horizontalHeader()->resizeSection(1, last_width_);
    table_.viewport()->installEventFilter(this);
    Fit();
}

bool StatusColumnKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_.viewport() && event->type() == QEvent::Resize) {
        Fit();
    }
    return false;
}

// Reckoned from the table itself, which has its size from the start, rather than from its
// viewport, which gets one only once the window is shown.
void StatusColumnKeeper::Fit() {
    const QScrollBar* bar = table_.verticalScrollBar();
    const int bar_width = bar->isVisibleTo(&table_) ? bar->sizeHint().width() : 0;
    const int room = table_.width() - 2 * table_.frameWidth() - bar_width - last_width_;
    table_.horizontalHeader()->resizeSection(0, std::max(0, std::min(first_width_, room)));
}
