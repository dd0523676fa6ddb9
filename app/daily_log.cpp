// The daily log's lines and days.
#include "app/daily_log.h"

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

std::string OrderOutcomeText(const OrderOutcome& o) {
  std::string text = "訂單 SN=" + o.sn + " DNO=" + o.dno + " 機台=" + o.machineNumber + " ";
  switch (o.kind) {
    case OrderOutcome::Kind::kMarked:
      text += o.paused ? "停滯中標記,未輸出檔案" : o.file.empty() ? "已標記,無檔案" : "已輸出並標記 檔案=" + o.file;
      break;
    case OrderOutcome::Kind::kListed:
      text += "斷線中只列出";
      break;
    case OrderOutcome::Kind::kSkipped:
      text += "略過: " + o.message;
      break;
    case OrderOutcome::Kind::kWaiting:
      if (o.folderAway)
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
  const LocalTime now = clock_.Now();
  if (waiting_.empty()) waitingDay_ = now;
  if (waiting_.size() > kMostWaiting) {
    ++dropped_;  // the folder has refused lines for long: the oldest are kept, the newest lost
    return;
  }
  // One line each: a message of several lines keeps its breaks as " / ".
  std::string line = text;
  for (size_t at = 0; (at = line.find("\r\n", at)) != std::string::npos;) line.replace(at, 2, " / ");
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  const bool newDay = DayNumber(now.year, now.month, now.day) != DayNumber(waitingDay_.year, waitingDay_.month, waitingDay_.day);
  if (newDay) Deliver();  // the day before's lines go to the day before's file
  if (waiting_.empty()) waitingDay_ = now;
  waiting_ += Format("%04d-%02d-%02d %02d:%02d:%02d.%03d ", now.year, now.month, now.day, now.hour, now.minute,
                     now.second, now.millisecond) +
              line + "\r\n";
  if (!failing_) Deliver();
}

void DailyLog::Order(const OrderOutcome& outcome) { Write(OrderOutcomeText(outcome)); }

void DailyLog::Flush() {
  if (dropped_ > 0 && !failing_) {
    const size_t dropped = dropped_;
    dropped_ = 0;
    Write(Format("日誌無法寫入期間遺失 %lu 行", static_cast<unsigned long>(dropped)));
  }
  Deliver();
  if (failing_) return;
  try {
    folder_.Flush();
  } catch (const std::exception&) {
    failing_ = true;
  }
  RemoveOldDays(clock_.Now());
}

void DailyLog::Deliver() {
  if (waiting_.empty()) return;
  try {
    folder_.Append(waitingDay_, waiting_);
    waiting_.clear();
    failing_ = false;
  } catch (const std::exception&) {
    failing_ = true;
  }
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
