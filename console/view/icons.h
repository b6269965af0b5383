#pragma once

// The pictures of the configuration view (0 to 41) and `SetImage`, which picks one for a
// configuration text by the icon rules. The window draws the pictures; the core only
// names them.

#include <string_view>

namespace console::view {

enum ViewIcon : int {
  kIconPlain = 0,
  kIconNetwork = 1,
  kIconSoftware = 2,
  kIconSection = 3,
  kIconName = 4,
  kIconRemovable = 5,
  kIconDisk = 6,
  kIconCdRom = 7,
  kIconNetworkDrive = 8,
  kIconKeyboard = 9,
  kIconMouse = 10,
  kIconModem = 11,
  kIconMonitor = 12,
  kIconImaging = 13,
  kIconSpare14 = 14,
  kIconPrinter = 15,
  kIconRemote = 16,
  kIconChanges = 17,
  kIconUsb = 18,
  kIconDevice = 19,
  kIconScsi = 20,
  kIconStartUp = 21,
  kIconMemory = 22,
  kIconRemoteEntry = 23,
  kIconNvidia = 24,
  kIconPcmcia = 25,
  kIconInfrared = 26,
  kIconMedia = 27,
  kIconAti = 28,
  kIconDisplay = 29,
  kIconJournal = 30,
  kIconProgram = 31,
  kIconUpdates = 32,
  kIconSharing = 33,
  kIconShare = 34,
  kIconRepair = 35,
  kIconUpgrade = 36,
  kIconSpare37 = 37,
  kIconHistory = 38,
  kIconSpare39 = 39,
  kIconAccounts = 40,
  kIconHid = 41,
};
inline constexpr int kViewIconCount = 42;

// Which rule of the table gave the icon: `rule` is its number (1 to 40), 0 when none held.
struct IconChoice {
  int icon = 0;
  int rule = 0;
};

// The rules tried in order on the trimmed text with its Latin letters raised; the first
// that holds gives the icon, except that the motherboard rule, tried after any earlier
// rule but the BIOS/CPU one, overrides it. The repair and upgrade rules compare with the
// current language's words.
IconChoice ChooseIcon(std::string_view text);
int SetImage(std::string_view text, int default_icon);

// The icon of a row of a group whose item has `group_icon`.
int ChildIcon(int group_icon);

}  // namespace console::view
