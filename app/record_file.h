// Where the bridge keeps its durable record of orders in flight: a small file beside the
// program. Every change is on disk before the call returns, so a power cut loses nothing the
// bridge has been told is recorded. Every failure throws, except a replacement that another
// program holds up (see Replace).
#pragma once

#include <string>

class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Its full name, for the messages that say it cannot be written.
  virtual std::string Name() const = 0;
  // The whole content; empty when there is no file yet.
  virtual std::string Read() = 0;
  // Adds to the end. `durable`: on disk before it returns; otherwise it gets there with the next
  // durable change at the latest.
  virtual void Append(const std::string& bytes, bool durable) = 0;
  // Replaces the whole content at once: a crash leaves either the old content or the new. False,
  // the content unchanged, while another program holds the file open (a backup agent, say) still
  // after a second of tries: then it is tried again later.
  virtual bool Replace(const std::string& bytes) = 0;
};
