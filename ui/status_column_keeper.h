#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QModelIndex;
class QTableView;

// Keeps a list's last column (the status) in view and each status in it whole: the last
// column is as wide as its longest status needs, never narrower than asked (nor wider than
// half the list); the first column (the path) is as wide as asked, or narrower where the
// view has less room, as when a status needs more or the rows outgrow the list and the
// vertical scroll bar takes its share. The list never scrolls sideways.
class StatusColumnKeeper final : public QObject {
  public:
    StatusColumnKeeper(QTableView& table, int first_width, int last_width);

    // The width the last column has now.
    int LastWidth() const { return last_width_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit();
    // A status seen in these rows that needs more room widens the column.
    void Widen(int first_row, int last_row);
    // As wide as the longest status of all rows, as after rows were removed.
    void Remeasure();
    int NeededWidth(int first_row, int last_row);
    int WidthOf(const QModelIndex& index);

    QTableView& table_;
    const int first_width_;
    const int least_last_width_;
    int last_width_;
    // What each status text needs: a run sets one of a few texts on every row.
    QHash<QString, int> widths_;
};
