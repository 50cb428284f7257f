#pragma once

#include <QObject>
#include <QString>

// The program's skin: a style sheet stored in its resources. While active it gives every
// top-level window of the program, when that window is first shown, the skin's look, and
// with it the window's push buttons, edits, drop-down lists, lists and scroll bars. A
// widget whose "tag" property is 99 is left to the system.
class SkinData : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSystemTag = 99;

    SkinData(QObject* parent, const QString& sheet_resource);
    ~SkinData() override;

    bool Active() const { return active_; }
    const QString& Sheet() const { return sheet_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Skin(QWidget& window) const;

    QString sheet_;
    bool active_ = false;
};
