#pragma once

#include <QObject>
#include <functional>

class QWidget;

// While it exists, the window and its controls take no input from the user (keys, mouse,
// wheel, drops, input methods, shortcuts): a run reads the list and the texts. Esc, pressed
// anywhere in the window, calls `on_escape`. Other windows (the question whether to stop)
// and the window manager's close request are not held back.
class RunInputGuard final : public QObject {
  public:
    RunInputGuard(QWidget& window, std::function<void()> on_escape);
    ~RunInputGuard() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool InWindow(QObject* watched) const;

    QWidget& window_;
    std::function<void()> on_escape_;
};
