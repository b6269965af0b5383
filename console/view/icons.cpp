/*
 * Chooses the picture for a configuration text by walking an ordered table of text rules, where
 * the first rule that holds wins apart from one override. ChooseIcon trims and raises the text
 * once, and Holds tests it against each rule. SetImage puts the caller's default in place of "no
 * rule", and ChildIcon turns a group's picture into that of its rows.
 */
#include "console/view/icons.h"

#include <array>
#include <span>
#include <string>

#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::view {

namespace {

enum class Test {
  kContainsFromThird,  // found at the third character or later
  kContains,
  kAtFifth,
  kBegins,
  kBeginsTranslated,  // texts[0] in the current language, by its message number
};

// `texts` are alternatives, any one of which is enough; unused places stay empty. `message` is
// read only for kBeginsTranslated.
struct IconRule {
  int number;
  Test test;
  std::array<std::string_view, 3> texts;
  int icon;
  int message = 0;
};

// ChooseIcon compares rule numbers as positions, so the numbers must keep rising along the table.
// Number 0 is taken: it means that no rule held.
constexpr int kBiosRule = 7;
constexpr int kMotherboardRule = 8;

// One table of all the rules, in the order they are tried.
constexpr IconRule kRules[] = {
    {1, Test::kContainsFromThird, {"\\ REMOVABLE"}, kIconRemovable},
    {2, Test::kContains, {"CDROM", "CD-ROM"}, kIconCdRom},
    {3, Test::kAtFifth, {"NETW"}, kIconNetworkDrive},
    {4, Test::kBegins, {"MAC_", "IP_"}, kIconNetwork},
    {5, Test::kBegins, {"SYSTEM"}, kIconSoftware},
    {6, Test::kContains, {"_NAM"}, kIconName},
    {kBiosRule, Test::kContains, {"BIOS", "CPU"}, kIconDevice},
    {kMotherboardRule, Test::kContains, {"MOTHERBOARD"}, kIconDevice},
    {9, Test::kContains, {"MEMORY"}, kIconMemory},
    {10, Test::kContains, {"_SOFT"}, kIconSoftware},
    {11, Test::kContains, {"_UPDATES"}, kIconUpdates},
    {12, Test::kContains, {"_STARTUP"}, kIconStartUp},
    {13, Test::kContains, {"CHANGE"}, kIconChanges},
    {14, Test::kContains, {"REMOTE"}, kIconRemote},
    {15, Test::kBegins, {"SHARING"}, kIconSharing},
    {16, Test::kBegins, {"MEVRIX_LOG"}, kIconJournal},
    {17, Test::kBegins, {"HISTORY"}, kIconHistory},
    {18, Test::kBegins, {"S.M.A.R.T."}, kIconDisk},
    {19, Test::kContains, {"_ACCOUNTS"}, kIconAccounts},
    {20, Test::kContains, {" NVIDIA "}, kIconNvidia},
    {21, Test::kContains, {" RAGE ", " ATI "}, kIconAti},
    {22, Test::kContains, {"DISPLAY"}, kIconDisplay},
    {23, Test::kBegins, {"VIDEO"}, kIconDisplay},
    {24, Test::kBegins, {"MONITOR"}, kIconMonitor},
    {25, Test::kBegins, {"FLOPPY"}, kIconRemovable},
    {26, Test::kBegins, {"DISK", "TAPE", "HDD"}, kIconDisk},
    {27, Test::kBegins, {"PRINTER"}, kIconPrinter},
    {28, Test::kBegins, {"IMAGE"}, kIconImaging},
    {29, Test::kBegins, {"NET"}, kIconNetwork},
    {30, Test::kBegins, {"KEYB"}, kIconKeyboard},
    {31, Test::kBegins, {"MOUSE"}, kIconMouse},
    {32, Test::kBegins, {"MODEM"}, kIconModem},
    {33, Test::kBegins, {"USB"}, kIconUsb},
    {34, Test::kBegins, {"SCSI"}, kIconScsi},
    {35, Test::kBegins, {"PCMCIA"}, kIconPcmcia},
    {36, Test::kBegins, {"INFRA"}, kIconInfrared},
    {37, Test::kBegins, {"MEDIA"}, kIconMedia},
    {38, Test::kBegins, {"HIDCLASS"}, kIconHid},
    {39, Test::kBeginsTranslated, {"Ремонт"}, kIconRepair, 1030},
    {40, Test::kBeginsTranslated, {"Модерн"}, kIconUpgrade, 1031},
};

// Only a to z change, so Cyrillic bytes pass through untouched and the locale plays no part.
std::string LatinUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool Holds(const IconRule& rule, std::string_view text) {
  if (rule.test == Test::kBeginsTranslated) {
    const std::string word = util::Translate(rule.message, shared::text::Ru(rule.texts[0]));
    // Every text starts with an empty word, so without the first test an empty translation would
    // make the rule hold for everything.
    return !word.empty() && text.starts_with(word);
  }
  for (std::string_view part : rule.texts) {
    // An unused place would be found in any text and make its rule hold each time.
    if (part.empty()) continue;
    switch (rule.test) {
      case Test::kContainsFromThird:
        if (text.size() > 2 && text.find(part, 2) != std::string_view::npos) return true;
        break;
      case Test::kContains:
        if (text.find(part) != std::string_view::npos) return true;
        break;
      case Test::kAtFifth:
        // The length is tested first because substr throws when the text is shorter than four
        // characters.
        if (text.size() >= 4 + part.size() && text.substr(4, part.size()) == part) return true;
        break;
      case Test::kBegins:
        if (text.starts_with(part)) return true;
        break;
      case Test::kBeginsTranslated:
        break;
    }
  }
  return false;
}

// Looked up by number, so the row's index in the table does not matter.
const IconRule& MotherboardRule() {
  for (const IconRule& rule : kRules) {
    if (rule.number == kMotherboardRule) return rule;
  }
  return kRules[0];
}

}  // namespace

IconChoice ChooseIcon(std::string_view text) {
  const std::string upper = LatinUpper(shared::text::Trim(text));
  // Narrow rules must stand before broad ones: "DISPLAY NVIDIA GEFORCE" stops at rule 20 and never
  // reaches rule 22, which it also fits.
  for (const IconRule& rule : kRules) {
    if (!Holds(rule, upper)) continue;
    // "SYSTEM MOTHERBOARD" holds rule 5 first, but 5 is below 8 and the motherboard rule holds
    // too, so the result is the device icon with rule 8. "BIOS MOTHERBOARD" stays with rule 7,
    // which has the same icon.
    if (rule.number < kMotherboardRule && rule.number != kBiosRule && Holds(MotherboardRule(), upper)) {
      return {MotherboardRule().icon, kMotherboardRule};
    }
    return {rule.icon, rule.number};
  }
  return {};
}

int SetImage(std::string_view text, int default_icon) {
  const IconChoice choice = ChooseIcon(text);
  // The rule is tested, not the icon, because icon 0 is a picture of its own, kIconPlain.
  return choice.rule == 0 ? default_icon : choice.icon;
}

int ChildIcon(int group_icon) {
  switch (group_icon) {
    case kIconRemote:
      return kIconRemoteEntry;
    case kIconSoftware:
      return kIconProgram;
    case kIconSharing:
      return kIconShare;
    default:
      // Rows of other groups carry the group's own picture.
      return group_icon;
  }
}

}  // namespace console::view
