#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's frame goes: centred on the screen and raised 150 pixels above the
// centre, then moved as little as needed to lie wholly inside the screen's available area.
// Along a side where the area is too small for the frame, the frame starts at the area's
// edge, so the title bar and the top-left controls stay within reach.
QPoint PlacedFrameTopLeft(const QSize& frame, const QRect& screen, const QRect& available);
