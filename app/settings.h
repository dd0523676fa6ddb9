// The settings kept in APinfo.ini beside the executable, with their defaults, and the order in
// which they are read and written: the eleven the file has always held, then the connection
// kind, which an unattended console needs to come back as it was set up after a restart.
#pragma once

#include <optional>
#include <string>

#include "app/family.h"
#include "app/profile_store.h"

inline constexpr const char* kSettingsFileName = "APinfo.ini";
inline constexpr const char* kSettingsSection = "KORVAvsJVM";

// Each member starts at its default: the value of a key the file lacks.
struct Settings {
  std::string server;
  std::string account;
  std::string password;
  bool useDefaultAccount = true;
  std::string machineNumber = "1";
  // Only read when the executable's name picked a family; without one the export folder box
  // keeps what it showed.
  std::optional<std::string> exportDir;
  int linkModeIndex = 0;
  int top = 130;
  int left = 450;
  int width = 380;
  int height = 360;
  // The data source "tavoDSN" rather than the server kind "MSSQL". Files written before the
  // kind was kept have no key for it and mean the server kind.
  bool dataSourceKind = false;
};

Settings LoadSettings(const ProfileStore& store, const Family& family);

// Writes every key, in the fixed order; the first refused write ends the save with its error.
void SaveSettings(ProfileStore& store, const Settings& settings);
