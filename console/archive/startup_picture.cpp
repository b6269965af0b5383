/*
 * Builds the start-up picture's settings in one pass: each value starts from a built-in default,
 * and what the file gives replaces it. ReadStartupPicture works on an empty in-memory file when
 * the real one is absent or unreadable, so defaults and configured values come out of the same
 * statements. AboutPanelLines runs later on that result and relies on its exists flag and its
 * already resolved text path.
 */
#include "console/archive/startup_picture.h"

#include <string_view>

#include "console/archive/run_state.h"
#include "console/util/strings_files.h"
#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/numbers.h"

namespace console::archive {
namespace {

using shared::ini::ProfileFile;

constexpr std::string_view kSection = "first";

std::string FileValue(const ProfileFile& ini, std::string_view key, const std::string& folder,
                      std::string_view default_name) {
  // An empty value reads the same as an absent key, so both lead to the default name in the
  // program folder.
  const std::string value = ini.ReadString(kSection, key, "");
  return util::MakeAbsolutePath(value.empty() ? default_name : std::string_view(value), folder);
}

std::optional<Colour> ColourValue(const ProfileFile& ini, std::string_view key) {
  const auto number = shared::text::ParseInteger(ini.ReadString(kSection, key, ""));
  if (!number) return std::nullopt;
  // The cast keeps the low 32 bits, so a negative number wraps: -2147483633 becomes 0x8000000F,
  // which IsSystemColour reports as a system colour.
  return Colour{static_cast<std::uint32_t>(*number)};
}

}  // namespace

std::array<std::string, 3> BuiltInCaptionLines() {
  return {"Ordla", shared::text::Ru("Учет оргтехники предприятия"), "v " + std::string(kVersion)};
}

std::string StartupPicture::ShownCaption(int line) const {
  // Lines count from 1; 0 or 4 gives an empty text without the two blanks.
  if (line < 1 || line > static_cast<int>(captions.size())) return {};
  return captions[static_cast<size_t>(line - 1)] + "  ";
}

StartupPicture ReadStartupPicture(const std::string& program_folder) {
  const std::string folder = util::IncludeBackslash(program_folder);
  StartupPicture picture;
  picture.captions = BuiltInCaptionLines();
  const std::string file = folder + kPictureSettingsFile;
  picture.exists = platform::FileExists(file);
  auto opened = picture.exists ? ProfileFile::Open(file, ProfileFile::Mode::kReadOnly)
                               : shared::Result<ProfileFile>(ProfileFile::FromText(""));
  if (!opened) {
    // The error stays in status while exists remains true, so an unreadable file still hides the
    // site links.
    picture.status = opened.error();
    opened = ProfileFile::FromText("");
  }
  const ProfileFile& ini = *opened;

  picture.picture = FileValue(ini, "1", folder, "1.bmp");
  for (size_t i = 0; i < picture.captions.size(); ++i) {
    // Caption 0 comes from key "2", caption 2 from key "4"; the built-in line already in place
    // serves as the default.
    picture.captions[i] = ini.ReadString(kSection, std::to_string(i + 2), picture.captions[i]);
  }
  picture.panel_colour = ColourValue(ini, "5").value_or(kNavy);
  picture.caption_colour = ColourValue(ini, "6").value_or(kWhite);
  picture.stretch = ini.ReadBool(kSection, "7", false);
  picture.bulk_data_picture = FileValue(ini, "8", folder, "2.bmp");
  picture.about_glyph = FileValue(ini, "9", folder, "3.bmp");
  picture.about_text_file = FileValue(ini, "10", folder, "ordla.ini");
  picture.about_font_colour = ColourValue(ini, "11");
  picture.about_background = ColourValue(ini, "12");
  return picture;
}

std::optional<std::vector<std::string>> AboutPanelLines(const StartupPicture& picture) {
  if (!picture.exists) return std::nullopt;
  auto text = platform::ReadWholeFile(picture.about_text_file);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  size_t pos = 0;
  for (std::string line; util::ReadTextLine(*text, pos, line);) lines.push_back(line);
  return lines;
}

}  // namespace console::archive
