#pragma once

// The pictures of the configuration view, numbered as console::view::ViewIcon (0 to 41),
// drawn for 16, 32 and 64 pixels so that a 200 % screen gets sharp ones too.

#include <QIcon>
#include <QPixmap>

namespace console::ui {

// Icon 0's picture for a number out of range.
QIcon ViewIconOf(int icon);
// The picture of `icon` for a side of `size` logical pixels at the given pixel ratio.
QPixmap ViewIconPixmap(int icon, int size, qreal device_pixel_ratio = 1.0);

}  // namespace console::ui
