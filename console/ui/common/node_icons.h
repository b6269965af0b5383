#pragma once

// The images of the tree's node kinds: kinds 1 to 13 are built in (drawn for 16, 32 and
// 64 pixels, so a 200 % screen gets sharp ones too), extra kinds 14 and up come from the
// administrator's icon files. Kind 10 stands for any kind without an image.

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "console/archive/settings.h"

namespace console::ui {

// The tree's small and large image lists.
inline constexpr int kSmallIcon = 16;
inline constexpr int kLargeIcon = 32;

// Replaces the extra kinds by those of the settings' [Add_Icons], in their order; an
// icon file that is missing or unreadable gets kind 10's image.
void SetExtraIcons(const std::vector<console::archive::AddIcon>& icons);
// The highest kind with an image: 13 plus the extra kinds.
int HighestKind();
// Whether kind's image is a stand-in for an icon file that could not be read.
bool IsStandIn(int kind);
QIcon NodeIcon(int kind);
// The image of `kind` for a side of `size` logical pixels at the given pixel ratio.
QPixmap NodeIconPixmap(int kind, int size, qreal device_pixel_ratio = 1.0);
// ordla's window icon.
QIcon ProgramIcon();

}  // namespace console::ui
