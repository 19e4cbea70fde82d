#include "error_reporter.h"

#include <ole2.h>

#include <cstdint>

#include "string_table.h"

namespace tintra {
namespace {

thread_local unsigned long t_report_count = 0;

// Wide enough that negating or offsetting any detail cannot overflow; string ids are 16-bit, so
// anything outside 0..65535 simply has no string.
struct StringIds {
  std::int64_t category;
  std::int64_t detail;
};

StringIds ChooseStringIds(LONG category, LONG detail) {
  switch (category) {
    case kCategoryPort:
      return {kCategoryPort, -static_cast<std::int64_t>(detail)};  // the caller passes the negative port code
    case kCategoryServer:
      return {kCategoryServer, detail};
    case kCategoryInstrument:
      return {kCategoryInstrument, kCategoryInstrument + static_cast<std::int64_t>(detail)};
    case kCategoryObject:
      return {kCategoryObject, detail};
    default:
      return {kCategoryServer, 404};
  }
}

void AppendTableString(std::basic_string<OLECHAR>& text, std::int64_t id) {
  if (id < 0 || id > 0xFFFF) return;
  if (const OLECHAR* s = FindTableString(static_cast<LONG>(id))) text += s;
}

// The ProgID registered for the class at this moment; unset when the lookup fails.
void SetSourceFromRegistry(ICreateErrorInfo* info, const CLSID* clsid) {
  if (clsid == nullptr) return;
  LPOLESTR prog_id = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(*clsid, &prog_id)) && prog_id != nullptr) info->SetSource(prog_id);
  CoTaskMemFree(prog_id);
}

}  // namespace

std::basic_string<OLECHAR> ErrorDescription(LONG category, LONG detail) {
  const StringIds ids = ChooseStringIds(category, detail);
  std::basic_string<OLECHAR> text;
  AppendTableString(text, ids.category);
  AppendTableString(text, ids.detail);
  return text;
}

HRESULT ServerDetailResult(LONG detail) {
  if (detail == 410) return E_POINTER;
  if (detail == 404) return E_FAIL;
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, detail);
}

void ReportError(const ErrorSource& source, LONG category, LONG detail) {
  ++t_report_count;
  bool installed = false;
  try {
    std::basic_string<OLECHAR> description = ErrorDescription(category, detail);
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create != nullptr) {
      if (source.iid != nullptr) create->SetGUID(*source.iid);
      SetSourceFromRegistry(create, source.clsid);
      create->SetDescription(description.data());
      create->SetHelpFile(nullptr);
      create->SetHelpContext(0);
      IErrorInfo* info = nullptr;
      if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info != nullptr) {
        installed = SUCCEEDED(SetErrorInfo(0, info));
        info->Release();
      }
      create->Release();
    }
  } catch (...) {
    // Out of memory while composing: nothing of this report is installed.
  }
  // The caller still returns its failure code; an earlier description must not stand for it.
  if (!installed) ClearThreadErrorInfo();
}

unsigned long ThreadReportCount() { return t_report_count; }

void ClearThreadErrorInfo() { SetErrorInfo(0, nullptr); }

}  // namespace tintra
