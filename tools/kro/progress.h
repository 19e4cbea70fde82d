// A progress line on standard error while standard error is a terminal; nothing otherwise. It is
// cleared before each row goes out, so rows on the same terminal never mix with it.
#pragma once

#include <string>

namespace kro {

class Progress {
 public:
  Progress();
  ~Progress();
  void Show(const std::string& text);
  void Clear();

 private:
  bool terminal_;
  bool shown_ = false;
};

}  // namespace kro
