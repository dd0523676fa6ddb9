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

// Only the JVM family's header query gets an ORDER BY. The other families take the headers in
// whatever order the server returns them.
std::string HeaderQuery(const std::string& family, const std::string& machine) {
  std::string sql = "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) +
                    " and kind='H' and FLAG3=" + Quoted(machine);
  if (family == kFamilyJvm) sql += " Order by SN";
  return sql;
}

std::string DetailQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                        const std::string& dno, const std::string& sn) {
  // In the BSN mode the header's SN goes in unquoted, and neither family, machine nor state
  // narrows the details: every detail row under that header is selected.
  if (linkField != "DNO") return "Select * from MedicineBAG2 where KIND='D' and BSN=" + sn;
  // Both DNO branches select the same rows. They differ only in the order of their conditions and
  // in their spacing, which each family keeps byte for byte.
  if (family == kFamilyJvm)
    return "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) + "  AND kind='D' and FLAG3=" +
           Quoted(machine) + "  and DNO=" + Quoted(dno);
  return "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) + " AND kind='D' and DNO=" +
         Quoted(dno) + " and FLAG3=" + Quoted(machine);
}

std::string MarkHeaderHandled(const std::string& sn) {
  return "Update MedicineBAG2 Set ST='2' where SN=" + sn + " and KIND='H' and ST='1'";
}

// Marks every row whose BSN is the SN, whatever its kind or state.
std::string MarkDetailsHandled(const std::string& sn) { return "Update MedicineBAG2 Set ST='2' where BSN=" + sn; }

namespace {

// The detail query's conditions without the order's own key: the statements that read and mark
// details both select by them, so that what is marked is what was read.
std::string DetailConditions(const std::string& family, const std::string& linkField, const std::string& machine) {
  // In the BSN mode the condition is the kind alone, as in DetailQuery's BSN form, so the batch
  // read and the marking ignore family, machine and state there too.
  if (linkField != "DNO") return "KIND='D'";
  return "ST='1' and flag2=" + Quoted(family) + " AND kind='D' and FLAG3=" + Quoted(machine);
}

std::string OrderKey(const std::string& linkField, const std::string& dno, const std::string& sn) {
  return linkField == "DNO" ? "DNO=" + Quoted(dno) : "BSN=" + sn;
}

std::string InList(const std::vector<std::string>& values, bool quoted) {
  std::string list;
  // A comma goes only before the second and later values: {"7","9"} gives (7,9) bare and ('7','9')
  // quoted.
  for (const std::string& value : values) list += (list.empty() ? "" : ",") + (quoted ? Quoted(value) : value);
  return "(" + list + ")";
}

// The orders' link values as one condition: order numbers quoted, header SNs bare.
std::string LinkIn(const std::string& linkField, const std::vector<std::string>& keys) {
  return linkField == "DNO" ? "DNO in " + InList(keys, true) : "BSN in " + InList(keys, false);
}

std::string PendingOfMachine(const std::string& family, const std::string& machine) {
  // Unlike DetailConditions, the pending state, family and machine hold here in both modes; only
  // the link column in the callers changes with the mode.
  return "ST='1' and flag2=" + Quoted(family) + " and kind='D' and FLAG3=" + Quoted(machine);
}

}  // namespace

std::string DetailBatchQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                             const std::vector<std::string>& keys) {
  // In SN order, the order the rows were saved in: otherwise the plan the server picks for a batch
  // would decide the order of the drugs in a bag.
  return "Select * from MedicineBAG2 where " + DetailConditions(family, linkField, machine) + " and " +
         LinkIn(linkField, keys) + " Order by SN";
}

std::string LookBatchQuery(const std::string& family, const std::string& machine, const std::vector<std::string>& dnos) {
  // With kind in ('D','H'), headers and details come back in one result, mixed and in SN order, so
  // the caller must tell them apart by their kind.
  return "Select * from MedicineBAG2 where ST='1' and flag2=" + Quoted(family) + " AND kind in ('D','H') and FLAG3=" +
         Quoted(machine) + " and " + LinkIn("DNO", dnos) + " Order by SN";
}

std::string MarkDetailsRead(const std::string& family, const std::string& linkField, const std::string& machine,
                            const std::string& dno, const std::string& sn, const std::vector<std::string>& detailSns) {
  // The SN list limits the marking to rows that were packed: a detail that joined the order after
  // the read stays pending.
  return "Update MedicineBAG2 Set ST='2' where " + DetailConditions(family, linkField, machine) + " and " +
         OrderKey(linkField, dno, sn) + " and SN in " + InList(detailSns, false);
}

std::string BagRowsQuery(const std::string& family, const std::string& linkField, const std::string& machine,
                         const std::string& dno, const std::string& sn, const std::vector<std::string>& detailSns) {
  // The header as the header query found it, but its state: an SN the table does not keep unique
  // may also name handled headers of other order numbers.
  std::string sql = "Select * from MedicineBAG2 where (SN=" + sn + " and KIND='H' and flag2=" + Quoted(family) +
                    " and FLAG3=" + Quoted(machine) + " and DNO=" + Quoted(dno) + ")";
  // With no detail SNs, only the header clause remains.
  if (!detailSns.empty()) {
    // The marking's own conditions but the pending state, which the marking has just changed.
    const std::string details = linkField == "DNO" ? "flag2=" + Quoted(family) + " AND kind='D' and FLAG3=" + Quoted(machine)
                                                   : std::string("KIND='D'");
    sql += " or (" + details + " and " + OrderKey(linkField, dno, sn) + " and SN in " + InList(detailSns, false) + ")";
  }
  return sql + " Order by SN";
}

std::string PendingDetailLinks(const std::string& family, const std::string& linkField, const std::string& machine) {
  const std::string link = linkField == "DNO" ? "DNO" : "BSN";
  // For example, three pending details of order 'A' with SNs 4, 8 and 9 give the single row
  // LINK='A', DETAILS=3, LASTSN=9.
  return "Select " + link + " AS LINK, count(*) AS DETAILS, max(SN) AS LASTSN from MedicineBAG2 where " +
         PendingOfMachine(family, machine) + " group by " + link;
}

std::string PendingDetailsOf(const std::string& family, const std::string& linkField, const std::string& machine,
                             const std::vector<std::string>& keys) {
  return "Select * from MedicineBAG2 where " + PendingOfMachine(family, machine) + " and " +
         LinkIn(linkField, keys);
}

std::string DetailsWithoutPendingOrder(const std::string& family, const std::string& linkField,
                                       const std::string& machine, const std::string& columns) {
  // The inner header match names neither family nor machine, so a pending header of any family or
  // machine under the same link keeps the detail out of the result.
  return "Select " + columns + " from MedicineBAG2 d where d.ST='1' and d.flag2=" + Quoted(family) +
         " and d.kind='D' and d.FLAG3=" + Quoted(machine) +
         " and not exists (Select 1 from MedicineBAG2 h where h.kind='H' and h.ST='1' and " +
         (linkField == "DNO" ? "h.DNO=d.DNO" : "h.SN=d.BSN") + ")";
}

std::string PendingHeader(const std::string& sn) {
  return "Select SN from MedicineBAG2 where SN=" + sn + " and KIND='H' and ST='1'";
}

std::string HeadersOfOrderNumbers(const std::vector<std::string>& dnos) {
  return "Select SN, DNO from MedicineBAG2 where KIND='H' and " + LinkIn("DNO", dnos);
}

std::string ClearAllPending(const std::string& family, const std::string& machine) {
  // There is no kind condition: headers and details alike go to handled.
  return "Update MedicineBAG2 Set ST='2' where flag2=" + Quoted(family) + " and ST='1' and FLAG3=" + Quoted(machine);
}

bool IsUsableSn(const std::string& sn) {
  // Only a leading '-' is taken as a sign; a '+', a space or any other non-digit is refused.
  // Leading zeros are accepted.
  const bool negative = !sn.empty() && sn[0] == '-';
  // A bigint key holds -2^63 to 2^63-1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  size_t i = negative ? 1 : 0;
  // Empty text and a lone '-' have no digits and are refused.
  if (i == sn.size()) return false;
  uint64_t value = 0;
  for (; i < sn.size(); ++i) {
    if (sn[i] < '0' || sn[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(sn[i] - '0');
    // Checking value against (limit - digit) / 10 keeps value * 10 + digit within limit without
    // overflowing. For "9223372036854775808", the last step has 922337203685477580 against
    // (9223372036854775807 - 8) / 10 = 922337203685477579, so it is refused, while ...807 passes.
    // The negative limit is one larger, so "-9223372036854775808" passes.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}
