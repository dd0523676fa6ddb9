// Whose drugs a detail row is, and when an order's rows have settled.
#include "app/order_details.h"

#include <algorithm>
#include <iterator>

#include "app/link_keys.h"

std::vector<std::string> OrderDrugs::OwnSns() const {
  std::vector<std::string> sns;
  for (const DetailRow& row : own) sns.push_back(row.sn);
  return sns;
}

OrderDrugs SplitByOwner(const std::string& linkField, const std::string& headerSn, std::vector<DetailRow> rows,
                        const std::set<std::string>& headersOfDno) {
  OrderDrugs drugs;
  // Where some of the rows name this header by its SN, the hospital fills BSN with header SNs: a
  // row with another (a header deleted since, its drugs left pending) is not this order's either.
  const bool namesHeaders = std::any_of(rows.begin(), rows.end(),
                                        [&](const DetailRow& row) { return SameNumber(row.bsn, headerSn); });
  for (DetailRow& row : rows) {
    // Compared as numbers, as the server compares a char or numeric BSN with a header's SN.
    const std::optional<std::string> bsn = WholeNumber(row.bsn);
    const bool anotherHeaders = bsn && *bsn != "0" && !SameNumber(row.bsn, headerSn) &&
                                (namesHeaders || headersOfDno.count(*bsn));
    if (linkField != "DNO" || !anotherHeaders)
      drugs.own.push_back(std::move(row));
    else
      drugs.others.push_back(std::move(row));
  }
  return drugs;
}

DetailSettling::Verdict DetailSettling::Observe(const std::string& sn, const std::vector<std::string>& detailSns,
                                                std::int64_t nowMs) {
  std::string fingerprint;  // the rows' SNs in the order read
  for (const std::string& detail : detailSns) fingerprint += detail + ",";
  auto it = seen_.find(sn);
  if (it == seen_.end() || it->second.fingerprint != fingerprint) {
    const bool changed = it != seen_.end();
    if (changed && !detailSns.empty()) {  // drugs that came after an earlier read
      rowByRow_ = true;
      wholeOrders_ = 0;
    }
    seen_[sn] = {fingerprint, nowMs, !changed && !detailSns.empty()};
    if (detailSns.empty()) return noDrugsWaitMs_ == 0 ? Verdict::kSettled : Verdict::kNoDrugs;
    if (settleMs_ == 0) return Verdict::kSettled;
    return changed ? Verdict::kArriving : Verdict::kFirstSeen;
  }
  const std::int64_t age = nowMs - it->second.since;
  if (detailSns.empty()) return age >= noDrugsWaitMs_ ? Verdict::kSettled : Verdict::kNoDrugs;
  if (settleMs_ == 0) return Verdict::kSettled;
  if (age < (Quick() ? settleMs_ : std::max(settleMs_, rowByRowSettleMs_))) return Verdict::kFirstSeen;
  // Whole at first sight and the same a poll later: one more order that was saved whole.
  if (it->second.whole && age >= rowByRowSettleMs_ && !rowByRow_) {
    ++wholeOrders_;
    it->second.whole = false;  // counted once
  }
  return Verdict::kSettled;
}

void DetailSettling::KeepOnly(const std::set<std::string>& pendingSns) {
  for (auto it = seen_.begin(); it != seen_.end();) it = pendingSns.count(it->first) ? std::next(it) : seen_.erase(it);
}
