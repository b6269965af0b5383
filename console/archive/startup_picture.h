#pragma once

// The settings file of the start-up picture, ordla.set beside the program: section
// [first], keys "1" to "7" for the picture window, "8" to "12" for the pictures and
// the scrolling panel applied at the end of the start-up. A site that ships the file
// gets its own picture and captions, and the menu items of the program's web site and
// mail link are hidden.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/util/result.h"

namespace console::archive {

// A colour as the settings hold it: a Windows COLORREF, 0x00BBGGRR.
struct Colour {
  std::uint32_t value = 0;

  int Red() const { return static_cast<int>(value & 0xFF); }
  int Green() const { return static_cast<int>((value >> 8) & 0xFF); }
  int Blue() const { return static_cast<int>((value >> 16) & 0xFF); }
  // 0xRRGGBB, the order the window's toolkit takes.
  std::uint32_t Rgb() const {
    return static_cast<std::uint32_t>(Red()) << 16 | static_cast<std::uint32_t>(Green()) << 8 |
           static_cast<std::uint32_t>(Blue());
  }
  // A value with its high byte set names a system colour (such as the button face),
  // which has no red, green and blue of its own.
  bool IsSystemColour() const { return (value >> 24) != 0; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kNavy{0x00800000};
inline constexpr Colour kWhite{0x00FFFFFF};

inline constexpr char kPictureSettingsFile[] = "ordla.set";

struct StartupPicture {
  // ordla.set was found: keys 8 to 12 apply and the site and mail items are hidden.
  bool exists = false;
  // A file that exists but cannot be read leaves every default.
  shared::Status status;

  std::string picture;                      // "1", default program folder + "1.bmp"
  std::array<std::string, 3> captions;      // "2", "3", "4" as set
  Colour panel_colour = kNavy;              // "5"
  Colour caption_colour = kWhite;           // "6"
  bool stretch = false;                     // "7"
  std::string bulk_data_picture;            // "8", default program folder + "2.bmp"
  std::string about_glyph;                  // "9", default program folder + "3.bmp"
  std::string about_text_file;              // "10", default program folder + "ordla.ini"
  std::optional<Colour> about_font_colour;  // "11"; nothing: the panel's own
  std::optional<Colour> about_background;   // "12"; nothing: the panel's own

  // Caption line 1 to 3 as the window shows it: with two blanks appended.
  std::string ShownCaption(int line) const;
  bool SiteLinksVisible() const { return !exists; }
};

// The window's own caption lines, used where ordla.set gives none.
std::array<std::string, 3> BuiltInCaptionLines();

// Reads program folder + "ordla.set" (code page 1251 text). File names given relative
// lie in the program folder; an integer colour may be decimal, "$" or "0x" hexadecimal;
// a value that is not a number leaves the default.
StartupPicture ReadStartupPicture(const std::string& program_folder);

// The lines of key 10's file that replace the scrolling panel's text; nothing when
// ordla.set does not exist or the file cannot be read.
std::optional<std::vector<std::string>> AboutPanelLines(const StartupPicture& picture);

}  // namespace console::archive
