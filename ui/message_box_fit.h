#pragma once

class QMessageBox;

// Fits a message box, once it is otherwise complete, to the screen it shows on:
// - The window manager shows the caption in the title bar, beside the bar's buttons, and
//   cuts off what does not fit: a box only as wide as a short text ("已转换替换完毕") would
//   show "Quo…". The box is made wide enough for its caption.
// - Its whole text shows, wrapped to about half the screen's width: a long path breaks
//   between its folders, and a name with no place to break between its characters.
// - Qt draws the box's icon at 100 % and stretches it on a screen scaled by 1.5 or 2; the
//   icon is drawn at the screen's scale instead, so it stays sharp.
void FitMessageBox(QMessageBox& box);
