// The chooser's paths: split on real backslashes only, shortened from the left to fit, listed
// as ancestors, current folder and sub-folders, and each item's full path. 許 (B3 5C) and 功
// (A5 5C) end in the byte of a backslash and must never be split there.
#include "app/folder_paths.h"

#include <gtest/gtest.h>

namespace {

// Every byte 7 pixels wide: widths are easy to follow.
int Measure(const std::string& text) { return static_cast<int>(text.size()) * 7; }
int Width(const std::string& text) { return Measure(text); }

TEST(FolderPathsTest, SplitOnRealBackslashesOnly) {
  struct Case { std::string path, drive, folders, name; } cases[] = {
      {"C:\\Program Files\\Foo\\name", "C:", "\\Program Files\\Foo\\", "name"},  // 0
      {"C:\\許功蓋\\功", "C:", "\\許功蓋\\", "功"},                                // 1: 5C trail bytes
      {"C:\\", "C:", "\\", ""},                                                 // 2: a root
      {"name", "", "", "name"},                                                 // 3: no folder part
      {"\\\\server\\share\\a\\b", "\\\\server\\share", "\\a\\", "b"},             // 4: a network path
      {"d:許", "d:", "", "許"},                                                  // 5
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    PathPieces p = SplitPathPieces(cases[i].path);
    EXPECT_EQ(p.drive, cases[i].drive) << i;
    EXPECT_EQ(p.folders, cases[i].folders) << i;
    EXPECT_EQ(p.name, cases[i].name) << i;
  }
  EXPECT_EQ(CountBackslashes("C:\\許功蓋\\功"), 2u);
  EXPECT_EQ(DriveLetter("C:\\x"), 'c');
  EXPECT_EQ(DriveLetter("\\\\srv\\share"), 0);
  EXPECT_TRUE(EndsWithBackslash("C:\\"));
  EXPECT_FALSE(EndsWithBackslash("C:\\許"));  // its last byte is 5C
  EXPECT_EQ(JoinPath("C:\\許", "a"), "C:\\許\\a");
  EXPECT_EQ(JoinPath("C:\\", "a"), "C:\\a");
}

TEST(FolderPathsTest, ShortenPathStepByStep) {
  const std::string path = "C:\\Program Files\\Foo\\Bar\\name";
  const std::vector<std::string> steps = {path, "C:\\...\\Foo\\Bar\\name", "C:\\...\\Bar\\name", "C:\\...\\name",
                                          "...\\name", "name"};
  // Each width fits exactly one step and no earlier one.
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(ShortenPath(path, Width(steps[i]), Measure), steps[i]) << i;
  EXPECT_EQ(ShortenPath(path, 0, Measure), "name");  // never less than the name

  struct Case { std::string path; int width; std::string shown; } cases[] = {
      {"C:\\許功蓋\\功\\名", Width("C:\\...\\功\\名"), "C:\\...\\功\\名"},  // 0: 許功蓋 is one folder
      {"C:\\許功蓋\\功\\名", Width("C:\\...\\名"), "C:\\...\\名"},          // 1
      {"C:\\", 100, "C:\\"},                                                // 2: a root that fits
      {"C:\\", 0, ""},                                                      // 3: a root has no name
      {"name", 0, "name"},                                                  // 4: nothing to cut
      {"\\\\srv\\share\\a\\name", Width("\\...\\share\\a\\name"), "\\...\\share\\a\\name"},  // 5: a share is
      {"\\\\srv\\share\\a\\name", Width("\\...\\a\\name"), "\\...\\a\\name"},  // 6: no drive
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ShortenPath(cases[i].path, cases[i].width, Measure), cases[i].shown) << i;
}

TEST(FolderPathsTest, ListItemsWithImagesAndIndents) {
  struct Expected { std::string text; FolderImage image; int indent; };
  struct Case { std::string current; std::vector<std::string> subfolders; std::vector<Expected> items; } cases[] = {
      {"C:\\mps\\ocdata", {"a", "b"},
       {{"C:\\", FolderImage::kOpen, 2}, {"mps", FolderImage::kOpen, 6}, {"ocdata", FolderImage::kCurrent, 10},
        {"a", FolderImage::kClosed, 14}, {"b", FolderImage::kClosed, 14}}},  // 0
      {"C:\\", {"mps"}, {{"C:\\", FolderImage::kCurrent, 2}, {"mps", FolderImage::kClosed, 10}}},  // 1: a root
      {"C:\\許功蓋\\功", {},
       {{"C:\\", FolderImage::kOpen, 2}, {"許功蓋", FolderImage::kOpen, 6}, {"功", FolderImage::kCurrent, 10}}},  // 2
      {"\\\\srv\\share\\a", {"x"},
       {{"\\\\srv\\share\\", FolderImage::kOpen, 2}, {"a", FolderImage::kCurrent, 6},
        {"x", FolderImage::kClosed, 22}}},  // 3: a share comes first
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<FolderItem> items = FolderListItems(cases[i].current, cases[i].subfolders);
    ASSERT_EQ(items.size(), cases[i].items.size()) << i;
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(items[k].text, cases[i].items[k].text) << i << "/" << k;
      EXPECT_EQ(items[k].image, cases[i].items[k].image) << i << "/" << k;
      EXPECT_EQ(items[k].indent, cases[i].items[k].indent) << i << "/" << k;
    }
  }
  EXPECT_EQ(CurrentFolderIndex(FolderListItems("C:\\mps\\ocdata", {"a"})), 2u);
}

TEST(FolderPathsTest, ItemPathForEveryKindOfItem) {
  struct Case { std::string current; std::vector<std::string> subfolders; size_t index; std::string path; } cases[] = {
      {"C:\\mps\\ocdata\\x", {"sub"}, 0, "C:\\"},                      // 0: the root
      {"C:\\mps\\ocdata\\x", {"sub"}, 1, "C:\\mps"},                   // 1: an ancestor
      {"C:\\mps\\ocdata\\x", {"sub"}, 2, "C:\\mps\\ocdata"},           // 2
      {"C:\\mps\\ocdata\\x", {"sub"}, 3, "C:\\mps\\ocdata\\x"},        // 3: the current folder
      {"C:\\mps\\ocdata\\x", {"sub"}, 4, "C:\\mps\\ocdata\\x\\sub"},   // 4: a sub-folder
      {"C:\\mps\\ocdata\\x", {"sub"}, 5, ""},                          // 5: past the list
      {"C:\\", {"mps"}, 0, "C:\\"},                                    // 6: the root is current
      {"C:\\", {"mps"}, 1, "C:\\mps"},                                 // 7: no second backslash
      {"C:\\許功蓋\\功", {"蓋"}, 1, "C:\\許功蓋"},                      // 8: 5C trail bytes
      {"C:\\許功蓋\\功", {"蓋"}, 3, "C:\\許功蓋\\功\\蓋"},               // 9
      {"\\\\srv\\share\\a", {"x"}, 0, "\\\\srv\\share\\"},             // 10: a share's root
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ItemPath(cases[i].current, FolderListItems(cases[i].current, cases[i].subfolders), cases[i].index),
              cases[i].path)
        << i;
}

TEST(FolderPathsTest, NamesSortedWithoutRegardToCase) {
  std::vector<std::string> names = {"beta", "Alpha", "許功蓋", "alpha2", "Zeta"};
  SortFolderNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zeta", "許功蓋"}));
}

TEST(FolderPathsTest, DriveItemTexts) {
  struct Case { char letter; DriveKind kind; std::string label, remote, text; } cases[] = {
      {'c', DriveKind::kFixed, "", "", "c: []"},                                   // 0: no label
      {'d', DriveKind::kFixed, "DATA", "", "d: [data]"},                           // 1: as the letter's case
      {'a', DriveKind::kRemovable, "FLOPPY", "", "a:"},                            // 2: not read
      {'e', DriveKind::kCdRom, "許功蓋", "", "e: [許功蓋]"},                        // 3
      {'n', DriveKind::kRemote, "", "\\\\SRV\\Share", "n: \\\\srv\\share"},         // 4
      {'m', DriveKind::kRemote, "LBL", "", "m: [lbl]"},                            // 5: no remote name
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(DriveItemText(cases[i].letter, cases[i].kind, cases[i].label, cases[i].remote), cases[i].text) << i;
}

}  // namespace
