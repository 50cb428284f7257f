#pragma once

#include <QObject>

class QWidget;

// Refuses every drop on a widget and on all the widgets it holds, also those it creates
// later (a web view makes the child that renders its page only once it has a page).
class DropRefuser : public QObject {
  public:
    explicit DropRefuser(QWidget& target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Guard(QObject& object);
};
