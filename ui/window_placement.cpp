#include "window_placement.h"

#include <algorithm>

namespace {

constexpr int kRaiseAboveCentre = 150;

// Integer division truncating toward zero, as the placement has always been computed.
QPoint CentredAndRaised(const QSize& frame, const QRect& screen) {
    const int left = (screen.width() - frame.width()) / 2;
    const int top = (screen.height() - frame.height()) / 2 - kRaiseAboveCentre;
    return screen.topLeft() + QPoint(left, top);
}

// The far edge is pulled in first so that, where the frame does not fit, the near edge wins.
int KeepInside(int start, int length, int area_start, int area_length) {
    return std::max(std::min(start, area_start + area_length - length), area_start);
}

}  // namespace

QPoint PlacedFrameTopLeft(const QSize& frame, const QRect& screen, const QRect& available) {
    const QPoint formula = CentredAndRaised(frame, screen);
    return {KeepInside(formula.x(), frame.width(), available.x(), available.width()),
            KeepInside(formula.y(), frame.height(), available.y(), available.height())};
}
