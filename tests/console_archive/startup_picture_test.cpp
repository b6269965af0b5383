/*
 * Checks how the start-up picture settings are read from ordla.set: pictures, captions, colours,
 * stretching and the text of the about panel. ReadStartupPicture takes the program folder and
 * returns a StartupPicture in which missing keys keep their defaults. The tests write numbered
 * keys under the section first, read them and compare the result.
 */
#include "console/archive/startup_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;

struct Folder {
  std::string path() const { return dir.path().string() + "/"; }
  // Replaces the whole file at each call, so only the given keys are present. The method can be
  // const because it changes the disk and no member.
  StartupPicture Read(const std::string& keys) const {
    test_support::WriteBytes(path() + "ordla.set", "[first]\r\n" + keys);
    return ReadStartupPicture(path());
  }
  test_support::TempDir dir;
};

TEST(StartupPicture, WithoutTheFileEveryDefaultAndTheSiteLinksStay) {
  Folder f;
  const StartupPicture p = ReadStartupPicture(f.path());
  EXPECT_FALSE(p.exists);
  EXPECT_TRUE(p.SiteLinksVisible());
  EXPECT_EQ(p.picture, f.path() + "1.bmp");
  EXPECT_EQ(p.bulk_data_picture, f.path() + "2.bmp");
  EXPECT_EQ(p.about_glyph, f.path() + "3.bmp");
  EXPECT_EQ(p.about_text_file, f.path() + "ordla.ini");
  EXPECT_EQ(p.captions, BuiltInCaptionLines());
  // Captions are counted from 1, and ShownCaption adds two spaces after the text.
  EXPECT_EQ(p.ShownCaption(3), "v 2.19.04  ");
  EXPECT_EQ(p.panel_colour, kNavy);
  EXPECT_EQ(p.caption_colour, kWhite);
  EXPECT_FALSE(p.stretch);
  EXPECT_FALSE(p.about_font_colour);
  EXPECT_FALSE(p.about_background);
  EXPECT_FALSE(AboutPanelLines(p));
}

TEST(StartupPicture, KeysOfTheFile) {
  Folder f;
  // Key 2 sets caption 1, so a caption's key is its number plus one. Keys 3, 5 and 9 are left out
  // to show their defaults beside the values that are set.
  const StartupPicture p = f.Read("1=/pics/logo.bmp\r\n2=" + Ru("ООО Ромашка") +
                                  "\r\n4=\r\n6=255\r\n7=1\r\n8=bulk.bmp\r\n"
                                  "10=credits.txt\r\n11=$00FF00\r\n12=0x00112233\r\n");
  EXPECT_TRUE(p.exists);
  EXPECT_FALSE(p.SiteLinksVisible());
  EXPECT_EQ(p.picture, "/pics/logo.bmp");
  EXPECT_EQ(p.ShownCaption(1), Ru("ООО Ромашка  "));
  EXPECT_EQ(p.ShownCaption(2), BuiltInCaptionLines()[1] + "  ");  // key 3 missing
  EXPECT_EQ(p.ShownCaption(3), "  ");                             // key 4 empty: a site may want a blank line
  EXPECT_EQ(p.panel_colour, kNavy);
  EXPECT_EQ(p.caption_colour, Colour{0xFF});
  EXPECT_TRUE(p.stretch);
  // A relative name is taken from the program folder, while the absolute path of key 1 stays as
  // written.
  EXPECT_EQ(p.bulk_data_picture, f.path() + "bulk.bmp");
  EXPECT_EQ(p.about_glyph, f.path() + "3.bmp");
  EXPECT_EQ(p.about_font_colour, Colour{0x00FF00});
  EXPECT_EQ(p.about_background, Colour{0x00112233});

  EXPECT_FALSE(AboutPanelLines(p));  // credits.txt does not exist
  test_support::WriteBytes(f.path() + "credits.txt", Ru("Первая\r\nВторая\r\n"));
  // The text file is read when AboutPanelLines is called, so the same p gives lines once the file
  // exists.
  EXPECT_EQ(AboutPanelLines(p), (std::vector<std::string>{Ru("Первая"), Ru("Вторая")}));
}

TEST(StartupPicture, ColoursAreWindowsColourValues) {
  struct Case {
    std::string value;
    Colour expected;  // the default navy when the value is not a number
    int red, green, blue;
    bool system;
  };
  // Red is in the lowest byte: 0x00C08040 has red 0x40, green 0x80 and blue 0xC0. A negative
  // number wraps to 32 bits, so -16777201 becomes 0xFF00000F, whose high byte marks a system
  // colour.
  const std::vector<Case> cases = {
      {"8388608", kNavy, 0, 0, 128, false},         // navy as the VCL writes it
      {"255", Colour{0x0000FF}, 255, 0, 0, false},  // red
      {"$0000FF00", Colour{0x00FF00}, 0, 255, 0, false},
      {"0x00C08040", Colour{0xC08040}, 0x40, 0x80, 0xC0, false},
      {"-16777201", Colour{0xFF00000F}, 0x0F, 0, 0, true},  // the button face
      {"navy", kNavy, 0, 0, 128, false},
      {"", kNavy, 0, 0, 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Folder f;
    const Colour colour = f.Read("5=" + c.value + "\r\n").panel_colour;
    EXPECT_EQ(colour, c.expected);
    EXPECT_EQ(colour.Red(), c.red);
    EXPECT_EQ(colour.Green(), c.green);
    EXPECT_EQ(colour.Blue(), c.blue);
    // Rgb() puts red in the high position instead, so 0x00C08040 becomes 0x4080C0.
    EXPECT_EQ(colour.Rgb(), static_cast<std::uint32_t>(c.red << 16 | c.green << 8 | c.blue));
    EXPECT_EQ(colour.IsSystemColour(), c.system);
  }
}

TEST(StartupPicture, StretchIsAnIntegerBoolean) {
  struct Case {
    std::string value;
    bool stretch;
  };
  // A number other than zero is true, as 2 shows; text and an empty value give the default false.
  for (const Case& c : std::vector<Case>{{"1", true}, {"0", false}, {"2", true}, {"yes", false}, {"", false}}) {
    SCOPED_TRACE(c.value);
    Folder f;
    EXPECT_EQ(f.Read("7=" + c.value + "\r\n").stretch, c.stretch);
  }
}

}  // namespace
}  // namespace console::archive
