// The help page's text.
#include "app/help_text.h"

#include <iterator>

namespace {

const char* const kHelpLines[] = {
    "",
    "本程式功能為",
    "存取 KORVA SQL資料主機 MedicineBAG2表單,",
    "在 %s,產生  包藥機讀入檔.",
    "",
    "本程式安裝於 包藥機控制電腦(Console),",
    "必須安裝ODBC驅動程式,並有存取 KORVA SQL Server  之權限",
    "",
    "狀態分為 執行狀態 ,停滯狀態 ,斷線狀態 3種",
    "執行狀態:會產生包藥機讀入檔.  每 5 秒會掃瞄一次",
    "停滯狀態:只會更新等待匯出清單,  不會產生包藥機讀",
    "入檔.",
    "斷線狀態:必須按[啟用]鈕,連線並常駐執行",
    "",
    "註:縮小軟體,會擺放在右下方紅色膠囊小圖示",
};

}  // namespace

std::string HelpText(const std::string& exportDir) {
  std::string text;
  for (size_t i = 0; i < std::size(kHelpLines); ++i) {
    if (i > 0) text += "\r\n";
    text += kHelpLines[i];
  }
  // The folder goes in verbatim: a '%' in a folder name is not a format directive.
  const std::string placeholder = "%s";
  size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), exportDir);
  return text;
}
