// The daily log's lines and days.
#include "app/daily_log.h"

#include "base/error.h"
#include "base/text.h"

int DayNumber(int year, int month, int day) {
  // Days from civil, for the proleptic Gregorian calendar.
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

LocalTime DateOfDayNumber(int days) {
  days += 719468;
  const int era = (days >= 0 ? days : days - 146096) / 146097;
  const int dayOfEra = days - era * 146097;
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const int month = monthIndex + (monthIndex < 10 ? 3 : -9);
  const int year = yearOfEra + era * 400 + (month <= 2);
  return {year, month, day, 0, 0, 0};
}

namespace {

// "訂單 SN=<SN> DNO=<DNO> 機台=<machine> ": how every line of an order begins, so that one
// order's lines are found by its SN or its DNO.
std::string OrderPrefix(const OrderOutcome& o) {
  return "訂單 SN=" + o.sn + " DNO=" + o.dno + " 機台=" + o.machineNumber + " ";
}

// An outcome that repeats, in a few words.
std::string RepeatWords(const OrderOutcome& o) {
  switch (o.kind) {
    case OrderOutcome::Kind::kWaiting:
      if (o.vanished) return "暫存檔消失";
      if (o.denied) return "無權限改名";
      return o.folderAway ? "等候交換檔資料夾" : o.held ? "等候被占用的檔案" : "等候檔名";
    case OrderOutcome::Kind::kRefused:
      return o.busy ? "資料被鎖定" : "資料庫拒絕";
    case OrderOutcome::Kind::kSkipped:
      return "略過";
    case OrderOutcome::Kind::kListed:
      return "斷線中只列出";
    case OrderOutcome::Kind::kHeld:
      return "暫不包藥";
    default:
      return "失敗";
  }
}

std::string Duration(long seconds) {
  if (seconds < 60) return Format("%ld秒", seconds);
  if (seconds < 3600) return Format("%ld分%ld秒", seconds / 60, seconds % 60);
  return Format("%ld時%ld分", seconds / 3600, seconds / 60 % 60);
}

long SecondsOf(const LocalTime& t) {
  return ((static_cast<long>(DayNumber(t.year, t.month, t.day)) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace

bool OutcomeRepeats(const OrderOutcome& o) {
  switch (o.kind) {
    case OrderOutcome::Kind::kWaiting:
    case OrderOutcome::Kind::kRefused:
    case OrderOutcome::Kind::kSkipped:
    case OrderOutcome::Kind::kListed:
    case OrderOutcome::Kind::kFailed:
    case OrderOutcome::Kind::kHeld:
      return true;
    default:
      return false;
  }
}

std::string OrderOutcomeText(const OrderOutcome& o) {
  std::string text = OrderPrefix(o);
  switch (o.kind) {
    case OrderOutcome::Kind::kMarked: {
      // How many drugs went into the bag: one without any is seen at a glance.
      const std::string drugs = o.drugs >= 0 ? Format(" %d藥", o.drugs) : "";
      if (!o.paused)
        text += o.file.empty() ? "已標記" + drugs + ",無檔案" : "已輸出並標記" + drugs + " 檔案=" + o.file;
      else  // its file placed by an earlier Running scan whose marking did not go through
        text += o.file.empty() ? "停滯中標記" + drugs + ",未輸出檔案"
                               : "停滯中標記" + drugs + ",檔案先前已交給包藥機 檔案=" + o.file;
      if (!o.markedAt.empty())
        text += " (程式在寫入日誌前中斷,此行由訂單紀錄補記,標記於 " + o.markedAt + ")";
      break;
    }
    case OrderOutcome::Kind::kListed:
      text += "斷線中只列出,未標記";
      break;
    case OrderOutcome::Kind::kSkipped:
      text += "略過: " + o.message;
      break;
    case OrderOutcome::Kind::kWaiting:
      if (o.vanished)
        text += "暫存檔消失,未交給包藥機,待下次重新輸出 檔案=" + o.file + " 訊息=" + o.message;
      else if (o.denied)
        text += "已輸出,無權限改名,待下次移入 檔案=" + o.file + " 訊息=" + o.message;
      else if (o.folderAway)
        text += "已輸出,交換檔資料夾無法存取,待下次移入 檔案=" + o.file + " 訊息=" + o.message;
      else if (!o.held)
        text += "已輸出,檔名被占用,待下次移入 檔案=" + o.file;
      else  // not yet written when its file or the record was held: no file named
        text += std::string(o.file.empty() ? "未輸出" : "已輸出") + ",檔案被其他程式占用,待下次處理" +
                (o.file.empty() ? "" : " 檔案=" + o.file) + " 訊息=" + o.message;
      break;
    case OrderOutcome::Kind::kRefused:
      text += (o.busy ? "資料被其他程式鎖定,待下次" : "資料庫拒絕,待下次") + std::string(o.file.empty() ? "" : " 檔案=" + o.file) + " 訊息=" + o.message;
      break;
    case OrderOutcome::Kind::kCleared:
      text += "清空全部,標記為已處理,未輸出檔案";
      break;
    case OrderOutcome::Kind::kGone:
      text += "已不在待處理,檔案先前已交給包藥機 檔案=" + o.file;
      break;
    case OrderOutcome::Kind::kWithdrawn:
      text += o.file.empty() ? "已不在待處理(撤回或已由他處處理),未交給包藥機"
                             : "已不在待處理(撤回或已由他處處理),未交給包藥機,暫存檔已刪除";
      break;
    case OrderOutcome::Kind::kHeld:
      text += "暫不包藥: " + o.message;
      break;
    case OrderOutcome::Kind::kLeftBehind:
      if (o.sn.empty()) {  // the sum of what was left pending before the program's first look
        text = "藥品資料 機台=" + o.machineNumber + " " + o.message;
        break;
      }
      text = "藥品資料 SN=" + o.sn + " DNO=" + o.dno + " 機台=" + o.machineNumber +
             " 的處方已不是待處理,未包藥也未標記 內容=" + o.message;
      break;
    case OrderOutcome::Kind::kFailed:
      text += "失敗,掃描中止" + std::string(o.file.empty() ? "" : " 檔案=" + o.file) + " 訊息=" + o.message;
      break;
  }
  if (!o.leftover.empty()) text += " 遺留暫存檔(資料夾無法存取)=" + o.leftover;
  return text;
}

void DailyLog::Write(const std::string& text) {
  if (heldBytes_ > kMostHeld) {
    ++lost_;  // the folder has refused lines for long: the oldest are kept, the newest lost
    return;
  }
  Append(text);
  if (!failing_) Deliver();
}

void DailyLog::Append(const std::string& text) {
  const LocalTime now = clock_.Now();
  // One line each: a message of several lines keeps its breaks as " / ".
  std::string line = text;
  for (size_t at = 0; (at = line.find("\r\n", at)) != std::string::npos;) line.replace(at, 2, " / ");
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  line = Format("%04d-%02d-%02d %02d:%02d:%02d.%03d ", now.year, now.month, now.day, now.hour, now.minute,
                now.second, now.millisecond) +
         line + "\r\n";
  // Each line to the file of its own day, however long it waits in memory.
  if (held_.empty() || DayNumber(now.year, now.month, now.day) !=
                           DayNumber(held_.back().day.year, held_.back().day.month, held_.back().day.day))
    held_.push_back({now, "", 0});
  held_.back().bytes += line;
  ++held_.back().lines;
  heldBytes_ += line.size();
  ++heldLines_;
}

void DailyLog::Order(const OrderOutcome& outcome) {
  const std::string key = OrderPrefix(outcome);
  const std::string text = OrderOutcomeText(outcome);
  auto it = repeats_.find(key);
  if (it != repeats_.end() && it->second.text == text) {
    // The same as the scan before: counted, not written.
    if (it->second.seenIn != scan_ || scan_ == 0) ++it->second.scans;
    it->second.seenIn = scan_;
    return;
  }
  const std::string ended = it != repeats_.end() ? Ended(it->second) : "";
  if (it != repeats_.end()) repeats_.erase(it);
  Write(text + ended);
  if (OutcomeRepeats(outcome)) repeats_[key] = {text, RepeatWords(outcome), clock_.Now(), 1, scan_};
}

void DailyLog::OrderSeen(const OrderOutcome& outcome) {
  auto it = repeats_.find(OrderPrefix(outcome));
  if (it != repeats_.end()) it->second.seenIn = scan_;
}

std::string DailyLog::DayText(const LocalTime& day) const {
  std::string text;
  try {
    text = folder_.Read(day);
  } catch (const std::exception&) {
    // What waits in memory is all that can be looked at.
  }
  const int wanted = DayNumber(day.year, day.month, day.day);
  for (const Held& batch : held_)
    if (DayNumber(batch.day.year, batch.day.month, batch.day.day) == wanted) text += batch.bytes;
  return text;
}

void DailyLog::ScanComplete() {
  for (auto it = repeats_.begin(); it != repeats_.end();) {
    if (it->second.seenIn == scan_) {
      ++it;
      continue;
    }
    Write(it->first + "已不在本機台的待處理訂單中,本程式未再處理" + Ended(it->second));
    it = repeats_.erase(it);
  }
}

std::string DailyLog::Ended(const Repeat& repeat) const {
  const LocalTime& t = repeat.since;
  return Format(" (之前%s %d 次掃描, %02d:%02d:%02d 起 %s)", repeat.what.c_str(), repeat.scans, t.hour, t.minute,
                t.second, Duration(SecondsOf(clock_.Now()) - SecondsOf(t)).c_str());
}

void DailyLog::Close(const std::string& lastLine) {
  for (const auto& [prefix, repeat] : repeats_) Write(prefix + "程式結束時仍未處理" + Ended(repeat));
  repeats_.clear();
  Write(lastLine);
  Flush();
}

void DailyLog::Flush() {
  // First: removing old days frees room on a disk that is full.
  RemoveOldDays(clock_.Now());
  Deliver();
  if (failing_) return;
  if (lost_ > lostTold_) {
    const size_t lost = lost_ - lostTold_;
    lostTold_ = lost_;
    Write(Format("日誌無法寫入期間遺失 %lu 行", static_cast<unsigned long>(lost)));
    if (failing_) return;
  }
  try {
    folder_.Flush();
  } catch (const std::exception& error) {
    failing_ = true;
    why_ = error.what();
  }
}

void DailyLog::Deliver() {
  while (!held_.empty()) {
    Held& batch = held_.front();
    size_t written = 0;
    try {
      written = folder_.Append(batch.day, batch.bytes);
    } catch (const std::exception& error) {
      failing_ = true;
      why_ = error.what();
      return;
    }
    // What was written stays written: only the rest is tried again, continuing a line cut short.
    size_t linesDone = 0;
    for (size_t at = 0; at < written; ++at)
      if (batch.bytes[at] == '\n') ++linesDone;
    batch.lines -= linesDone;
    heldLines_ -= linesDone;
    heldBytes_ -= written;
    if (written < batch.bytes.size()) {
      batch.bytes.erase(0, written);
      failing_ = true;
      why_ = "磁碟已滿, " + IoErrorMessage(112);
      return;
    }
    held_.pop_front();
  }
  failing_ = false;
}

void DailyLog::RemoveOldDays(const LocalTime& today) {
  const int day = DayNumber(today.year, today.month, today.day);
  if (day == daysKeptFrom_) return;
  daysKeptFrom_ = day;
  try {
    folder_.RemoveBefore(DateOfDayNumber(day - kKeepDays + 1));
  } catch (const std::exception&) {
    // Tried again the next day; old files only take room.
  }
}
