// Statement texts for the order table.
#include "app/statements.h"

#include <cstdint>

#include "app/family.h"

std::string Quoted(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string HeaderQuery(const std::string& family, const std::string& machine) {
  std::string sql = "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) +
                    " and kind='H' and FLAG3=" + Quoted(machine);
  if (family == kFamilyJvm) sql += " Order by SN";
  return sql;
}

std::string DetailQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                        const std::string& dno, const std::string& sn) {
  if (linkField != "DNO") return "Select * from MedicineBAG2 where KIND='D' and BSN=" + sn;
  if (family == kFamilyJvm)
    return "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) + "  AND kind='D' and FLAG3=" +
           Quoted(machine) + "  and DNO=" + Quoted(dno);
  return "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) + " AND kind='D' and DNO=" +
         Quoted(dno) + " and FLAG3=" + Quoted(machine);
}

std::string MarkHeaderHandled(const std::string& sn) {
  return "Update MedicineBAG2 Set ST='2' where SN=" + sn + " and ST='1'";
}

std::string MarkDetailsHandled(const std::string& sn) { return "Update MedicineBAG2 Set ST='2' where BSN=" + sn; }

std::string ClearAllPending(const std::string& family, const std::string& machine) {
  return "Update MedicineBAG2 Set ST='2' where flag2=" + Quoted(family) + " and ST='1' and FLAG3=" + Quoted(machine);
}

bool IsUsableSn(const std::string& sn) {
  const bool negative = !sn.empty() && sn[0] == '-';
  // A bigint key holds -2^63 to 2^63-1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  size_t i = negative ? 1 : 0;
  if (i == sn.size()) return false;
  uint64_t value = 0;
  for (; i < sn.size(); ++i) {
    if (sn[i] < '0' || sn[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(sn[i] - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}
