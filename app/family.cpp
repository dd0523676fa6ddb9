// Machine family table and selection.
#include "app/family.h"

namespace {

struct FamilyRow {
  const char* key;     // looked for in the upper-cased executable name
  const char* code;
  const char* label;
  const char* folder;  // created beside the executable; nullptr for none
  const char* defaultExportDir;  // relative to the program folder when `folder` is set
};

constexpr FamilyRow kFamilyTable[] = {
    {"JVM", kFamilyJvm, "JVM", nullptr, "c:\\mps\\ocsdata"},
    {"TOSHO", kFamilyTosho, "ToSho", "ToSho", nullptr},
    {"VITAL", kFamilyVital, "VITAL", "VITAL", nullptr},
};

}  // namespace

void SelectFamily(const std::string& exeName, const std::string& programDir, Family& family,
                  const std::function<void(const std::string& path)>& ensureDirectory) {
  for (const FamilyRow& row : kFamilyTable) {
    if (exeName.find(row.key) == std::string::npos) continue;
    family.label = row.label;
    family.code = row.code;
    family.defaultExportDir = row.folder ? programDir + row.folder : row.defaultExportDir;
    if (row.folder) ensureDirectory(programDir + row.folder);
  }
}

std::string LinkFieldFor(int linkModeIndex) { return linkModeIndex == 0 ? "DNO" : "BSN"; }
