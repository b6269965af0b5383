#pragma once

// The image list of the result tree, drawn in code: icons 1..12 by index and the two
// state marks, side by side in one picture per node.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace watchdog::ui {

inline constexpr int kIconSide = 16;
// A node's picture: the state mark's place, then the icon's.
inline constexpr QSize kNodeIconSize{2 * kIconSide + 2, kIconSide};

QPixmap IconPixmap(int icon);  // empty for an index outside 1..12
QPixmap MarkPixmap(int mark);  // empty for anything but 4 and 12
// Empty (null) when the node has neither an icon nor a mark.
QIcon NodeIcon(int icon, int mark);

}  // namespace watchdog::ui
