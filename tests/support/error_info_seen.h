// The calling thread's error information as a client fetches it (which also removes it).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "test_text.h"

namespace test_support {

// Takes the error object off the calling thread and copies its fields into plain members, so a
// test can compare them after the object is released. A second take finds nothing unless a new
// error was set.
struct ErrorSeen {
  bool present = false;
  GUID guid = {};
  std::string source, description, help_file;
  // Starts at 1 so that a reported context of 0 can be told from none.
  DWORD help_context = 1;
};

inline ErrorSeen TakeErrorInfo() {
  ErrorSeen seen;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return seen;
  seen.present = true;
  info->GetGUID(&seen.guid);
  BSTR text = nullptr;
  if (SUCCEEDED(info->GetSource(&text))) seen.source = Narrow(text);
  SysFreeString(text);
  text = nullptr;
  if (SUCCEEDED(info->GetDescription(&text))) seen.description = Narrow(text);
  SysFreeString(text);
  text = nullptr;
  if (SUCCEEDED(info->GetHelpFile(&text))) seen.help_file = Narrow(text);
  SysFreeString(text);
  info->GetHelpContext(&seen.help_context);
  info->Release();
  return seen;
}

}  // namespace test_support
