#pragma once

#include <QObject>

class QTableView;

// Keeps a list's last column (the status) in view: the first column (the path) is as wide
// as asked, or narrower where the view has less room, as when the rows outgrow the list and
// the vertical scroll bar takes its share. The list never scrolls sideways.
class StatusColumnKeeper final : public QObject {
  public:
    StatusColumnKeeper(QTableView& table, int first_width, int last_width);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit();

    QTableView& table_;
    const int first_width_;
    const int last_width_;
};
