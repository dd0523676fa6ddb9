// The record of orders in flight as a file beside the program. It is opened once the program
// knows where it lives, and opened again whenever it was lost (a full disk, a share gone): until
// it is open, every change to it fails, so no exchange file is written that the record could not
// account for.
#pragma once

#include <string>
#include <utility>

#include "app/record_file.h"
#include "win32/handles_win32.h"
#include "win32/held_file_win32.h"

class Win32RecordFile : public RecordFile {
 public:
  // `pause` waits between the tries of an open or a replacement that another program holds up.
  explicit Win32RecordFile(Pause pause = SleepPause) : pause_(std::move(pause)) {}

  // Where the record lives; opened with the first read, change or replacement.
  void UsePath(const std::string& path) { path_ = path; }
  // UsePath, then opens the file, making it when there is none; throws the input/output error of
  // a failure.
  void Open(const std::string& path);

  std::string Name() const override { return path_; }
  std::string Read() override;
  void Append(const std::string& bytes, bool durable) override;
  // Tried again for about a second while another program (a backup agent, say) holds the record
  // or its new file open; then false, to be replaced again later.
  bool Replace(const std::string& bytes) override;

 private:
  void EnsureOpen();
  // Opens the record unless it is open, tried again while another program holds it: 0, or the
  // code of the failure.
  DWORD TryOpen();

  std::string path_;
  UniqueFile file_;
  Pause pause_;
};
