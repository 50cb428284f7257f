#include "message_box_fit.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>

namespace {

// What a title bar holds beside its caption: the window's icon and three buttons, with
// their spacing, as common window managers draw them at 100 %.
constexpr int kTitleBarExtras = 150;

// The box is as wide as its layout needs, and its layout is made only as it is shown; the
// text's label, made with the box, carries the width instead.
void LeaveRoomForCaption(QMessageBox& box) {
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (text == nullptr) {
        return;
    }
    // The caption's font is the window manager's; the box's own, a little wider, stands in.
    const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 5 / 4;
    text->setMinimumWidth(caption + kTitleBarExtras);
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
    DrawIconAtScreenScale(box);
}
