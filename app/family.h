// The machine family a copy serves, chosen by the name the executable is installed under.
#pragma once

#include <functional>
#include <string>

// Family codes as the order table's flag2 column holds them.
inline constexpr const char* kFamilyJvm = "N";
inline constexpr const char* kFamilyTosho = "2";
inline constexpr const char* kFamilyVital = "3";

struct Family {
  std::string code;           // empty when the name matches no family
  std::string label = "JVM";  // shown large in the window's top bar
  std::string defaultExportDir;
};

// Walks the family table in the order JVM, TOSHO, VITAL; a later match overrides an earlier
// one. Each matching family with a folder of its own gets it created beside the executable
// through `ensureDirectory`, which throws when it cannot. `family` is filled row by row, so an
// error leaves in it what the rows before the failure set.
void SelectFamily(const std::string& exeName, const std::string& programDir, Family& family,
                  const std::function<void(const std::string& path)>& ensureDirectory);

// "DNO" for link-mode index 0, "BSN" for anything else.
std::string LinkFieldFor(int linkModeIndex);
