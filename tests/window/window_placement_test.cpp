#include "window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The window's frame in logical pixels: a client area of 449 x 313 with a title bar of 30
// and borders of 4, as common window managers draw it.
constexpr QSize kFrame{457, 347};
// A panel along the top of the screen, as GNOME has, takes 32 logical pixels.
constexpr int kTopPanel = 32;

struct PlacementCase {
    const char* name;
    QSize device;  // the screen in device pixels
    double scale;
    QSize logical;  // the same screen as the program sees it
    QPoint origin;  // where the screen starts on the desktop
    QPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheFormulaWhereItFitsAndTheFrameInsideTheArea) {
    const PlacementCase& c = GetParam();
    const QRect screen(c.origin, c.logical);
    const QRect area = screen.adjusted(0, kTopPanel, 0, 0);
    const QPoint placed = PlacedFrameTopLeft(kFrame, screen, area);
    EXPECT_EQ(placed, c.expected);

    // Along each side the frame lies inside the area, or starts at its edge where it is
    // too long for it; the title bar is never above the area.
    const QRect frame(placed, kFrame);
    EXPECT_GE(frame.top(), area.top());
    EXPECT_GE(frame.left(), area.left());
    if (kFrame.height() <= area.height()) {
        EXPECT_LE(frame.bottom(), area.bottom());
    }
    if (kFrame.width() <= area.width()) {
        EXPECT_LE(frame.right(), area.right());
    }
}

// Expected points by hand: left = (width - 457) / 2, top = (height - 347) / 2 - 150, each
// then held between the area's near edge and its far edge less the frame.
INSTANTIATE_TEST_SUITE_P(
    ScreensAndScales, Placement,
    ::testing::Values(
        // top -24 would hide the title bar under the panel
        PlacementCase{"Small1x", {1024, 600}, 1, {1024, 600}, {0, 0}, {283, 32}},
        PlacementCase{"Small1_5x", {1024, 600}, 1.5, {682, 400}, {0, 0}, {112, 32}},
        // 268 pixels of area for a frame of 347: the top edge is the area's
        PlacementCase{"Small2x", {1024, 600}, 2, {512, 300}, {0, 0}, {27, 32}},
        // the formula itself, untouched
        PlacementCase{"Xga1x", {1024, 768}, 1, {1024, 768}, {0, 0}, {283, 60}},
        PlacementCase{"Xga1_5x", {1024, 768}, 1.5, {682, 512}, {0, 0}, {112, 32}},
        PlacementCase{"Xga2x", {1024, 768}, 2, {512, 384}, {0, 0}, {27, 32}},
        PlacementCase{"FullHd1x", {1920, 1080}, 1, {1920, 1080}, {0, 0}, {731, 216}},
        PlacementCase{"FullHd1_5x", {1920, 1080}, 1.5, {1280, 720}, {0, 0}, {411, 36}},
        // the formula gives -54 here
        PlacementCase{"FullHd2x", {1920, 1080}, 2, {960, 540}, {0, 0}, {251, 32}},
        // a screen right of another: the same placement, shifted with it
        PlacementCase{"SecondScreen", {1024, 768}, 1, {1024, 768}, {1920, 0}, {2203, 60}},
        // narrower and shorter than the frame: the area's top-left corner
        PlacementCase{"TooSmall", {400, 300}, 1, {400, 300}, {0, 0}, {0, 32}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
