#include "message_box_fit.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "breakable_text.h"

namespace {

// What a title bar holds beside its caption: the window's icon and three buttons, with
// their spacing, as common window managers draw them at 100 %.
constexpr int kTitleBarExtras = 150;

// The box is as wide as its layout needs, and its layout is made only as it is shown. The
// row of buttons spans the whole box and carries the width, so the text's label keeps the
// width the box gives it and wraps in it.
void LeaveRoomForCaption(QMessageBox& box) {
    auto* buttons = box.findChild<QWidget*>(QStringLiteral("qt_msgbox_buttonbox"));
    if (buttons == nullptr) {
        return;
    }
    // The caption's font is the window manager's; the box's own, a little wider, stands in.
    const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 5 / 4;
    buttons->setMinimumWidth(caption + kTitleBarExtras);
}

// The box wraps its text when it is wider than about half the screen, but only where the
// text lets a line break: a long path, or a name with no break at all, would run out of
// the box. While the box is shown its label carries places to break; the text the box is
// asked for once closed stays the real text, and so does what Ctrl+C copies from it (the
// whole text, as its label cannot be selected: a user can paste a failing file's path).
class TextShownWhole final : public QObject {
  public:
    TextShownWhole(QMessageBox& box, QLabel& label) : QObject(&box), box_(box), label_(label) {
        box.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (!laying_out_) {
                    // Before the box lays itself out for being shown.
                    real_ = label_.text();
                    showing_breaks_ = true;
                    label_.setText(WithBreakOpportunities(real_));
                    LayOut(event);
                    return true;
                }
                break;
            case QEvent::StyleChange:
            case QEvent::FontChange:
                if (!laying_out_) {
                    LayOut(event);
                    return true;
                }
                break;
            case QEvent::Hide:
                if (std::exchange(showing_breaks_, false)) {
                    label_.setText(real_);
                }
                break;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                    QGuiApplication::clipboard()->setText(real_);
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // The box lays itself out as it handles `event`; a text that makes it taller than the
    // screen gets more of the screen's width then (a small screen, a large scale).
    void LayOut(QEvent* event) {
        {
            const QScopedValueRollback<bool> laying_out(laying_out_, true);
            QCoreApplication::sendEvent(&box_, event);
        }
        if (box_.isVisible()) {
            WidenWhenTooTall();
        }
    }

    void WidenWhenTooTall() {
        const QScreen* screen = box_.screen();
        QLayout* layout = box_.layout();
        if (screen == nullptr || layout == nullptr || !layout->hasHeightForWidth()) {
            return;
        }
        const QRect available = screen->availableGeometry();
        const int widest = available.width() * 2 / 3;
        const QSize frame = box_.frameGeometry().size() - box_.size();
        if (box_.height() + frame.height() <= available.height() || box_.width() >= widest) {
            return;
        }
        const QPoint centre = box_.frameGeometry().center();
        box_.setFixedSize(widest, layout->totalHeightForWidth(widest));
        // About where it was, and on the screen (a window moves by its frame).
        const QSize outer = box_.size() + frame;
        const QPoint top_left = centre - QPoint(outer.width() / 2, outer.height() / 2);
        box_.move(std::clamp(top_left.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width())),
                  std::clamp(top_left.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height())));
    }

    QMessageBox& box_;
    QLabel& label_;
    QString real_;
    bool showing_breaks_ = false;
    bool laying_out_ = false;
};

void ShowTextWhole(QMessageBox& box) {
    // A path may hold what reads as markup ("<b>"); the box shows texts as they are.
    box.setTextFormat(Qt::PlainText);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        new TextShownWhole(box, *label);
    }
}

// The style's own message icons exist only at 32 pixels; these are drawn at whatever
// resolution the screen has.
QPixmap DrawnIcon(QMessageBox::Icon icon, int size, qreal scale) {
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    const bool critical = icon == QMessageBox::Critical;
    painter.setPen(
        QPen(critical ? QColor(0x9e, 0x1c, 0x14) : QColor(0x1c, 0x4f, 0x9c), size / 32.0));
    painter.setBrush(critical ? QColor(0xd9, 0x34, 0x2b) : QColor(0x2a, 0x6f, 0xc9));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, size * 0.11, Qt::SolidLine, Qt::RoundCap));
    if (critical) {
        const qreal a = size * 0.33;
        const qreal b = size * 0.67;
        painter.drawLine(QPointF(a, a), QPointF(b, b));
        painter.drawLine(QPointF(a, b), QPointF(b, a));
    } else {
        QFont font = painter.font();
        font.setPixelSize(static_cast<int>(size * 0.62));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    }
    return pixmap;
}

// The box sets its icon again whenever its style changes, as it does when the skin reaches
// it on being shown; so the drawn icon goes in as the box is shown, on the screen it shows on.
class IconAtScreenScale final : public QObject {
  public:
    explicit IconAtScreenScale(QMessageBox& box) : QObject(&box), box_(box) {
        box.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            Draw();
        }
        return false;
    }

  private:
    void Draw() {
        auto* label = box_.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (label != nullptr) {
            const int size =
                box_.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box_);
            label->setPixmap(DrawnIcon(box_.icon(), size, box_.devicePixelRatioF()));
        }
    }

    QMessageBox& box_;
};

void DrawIconAtScreenScale(QMessageBox& box) {
    if (box.icon() == QMessageBox::Question || box.icon() == QMessageBox::Critical) {
        new IconAtScreenScale(box);
    }
}

}  // namespace

void FitMessageBox(QMessageBox& box) {
    LeaveRoomForCaption(box);
    ShowTextWhole(box);
    DrawIconAtScreenScale(box);
}
