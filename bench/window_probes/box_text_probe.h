#pragma once

#include <QObject>

// Tells whether each message box shown holds its whole text: with QUORVEX_REPORT_BOXES set,
// once a box is on screen a line goes to standard error, "quorvex: box WxH shows all of its
// text" or "quorvex: box WxH cuts its text: it needs WxH, the label has WxH", laid out as
// the label lays its text out, in the fonts and at the scale of the display it is on.
class BoxTextProbe : public QObject {
  public:
    // Does nothing unless the variable is set.
    explicit BoxTextProbe(QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
