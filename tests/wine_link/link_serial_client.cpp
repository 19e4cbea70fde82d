// Drives a simulated instrument on COMn through CCommPort and the standard exchange, over the
// Win32 communications API. The simulator runs with probes 1, 3 and 5 as output probes and a
// measuring time of 1500 ms. Prints one line per check and "PASS" or "FAIL" last.
//   wine-link-serial.exe N LINE
// LINE: the simulator's line as this program sees it (Z:\...\pty), watched through a handle
// of its own to learn when a late reply has reached the host.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/command_text.h"
#include "link/comm_port.h"
#include "link/exchange.h"

namespace {

using namespace tintra::link;

struct PrintingReporter final : tintra::ErrorReporter {
  std::vector<std::pair<LONG, LONG>> reports;
  void ReportError(LONG category, LONG detail) override { reports.emplace_back(category, detail); }
};

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// Waits, without reading anything, until input has arrived on `line` (a second handle on the
// port's line, so the port's own input is what it sees), at most 30 s; `waited` tells how long.
bool AwaitInput(const char* line, DWORD& waited) {
  HANDLE watch = CreateFileA(line, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (watch == INVALID_HANDLE_VALUE) return false;
  const DWORD start = GetTickCount();
  bool arrived = false;
  for (;;) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(watch, &errors, &status)) break;
    arrived = status.cbInQue > 0;
    waited = GetTickCount() - start;
    if (arrived || waited > 30000) break;
    Sleep(10);
  }
  CloseHandle(watch);
  return arrived;
}

CommParam Param(int number, LONG timeOut) { return InstrumentParam(LinkKind::Serial, number, 38400, timeOut); }

}  // namespace

int main(int argc, char** argv) {
  const int number = argc > 1 ? std::atoi(argv[1]) : 1;
  PrintingReporter reporter;
  {
    CCommPort port;
    LONG opened = port.Open(Param(number, 1000));
    Check(opened == 0, "open COM" + std::to_string(number) + " with the presence probe (" + std::to_string(opened) + ")");
    if (opened != 0) {
      std::printf("FAIL\n");
      return 1;
    }
    Reply reply;
    Check(StandardExchange(port, reporter, "COM,2", 1, 5, reply).hr == S_OK, "remote lock");
    Check(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr == S_OK && reply.Field(1) == "Kro-B2" &&
              reply.Field(2) == "Ver.1.20",
          "identification");
    Check(StandardExchange(port, reporter, CommandText("ARS").Fixed(2.5, 1, 3).Fixed(7.25, 1, 3), 1, 5, reply).hr == S_OK,
          "analog ranges sent");
    Check(StandardExchange(port, reporter, "STR,5", 1, 13, reply).hr == S_OK && reply.FieldDouble(1) == 2.5 &&
              reply.FieldDouble(2) == 7.2,
          "analog ranges read back");
    reporter.reports.clear();
    const HRESULT refused = StandardExchange(port, reporter, "MDS,9", 1, 5, reply).hr;
    Check(refused == tintra::KroCodeResult(10) && reporter.reports == std::vector<std::pair<LONG, LONG>>{{500, 10}},
          "error reply reported as instrument code 10");

    // The measurement takes longer than the time-out; its late reply must not answer "IDO".
    reporter.reports.clear();
    const ExchangeResult late = StandardExchange(port, reporter, "MES", 3, 90, reply);
    Check(late.hr == E_FAIL && late.portCode == PORT_E_RS_TIMEOUT && reporter.reports == std::vector<std::pair<LONG, LONG>>{{200, PORT_E_RS_TIMEOUT}},
          "time-out reported as -215");
    DWORD waited = 0;
    const bool arrived = argc > 2 && AwaitInput(argv[2], waited);
    Check(arrived, "late reply arrived (after " + std::to_string(waited) + " ms)");
    Check(StandardExchange(port, reporter, "IDO", 1, 5, reply).hr == S_OK && reply.Field(1) == "Kro-B2",
          "late reply discarded");
    port.Close();

    // Reopened as the connect routine does, with the default time-out.
    Check(port.Open(Param(number, kDefaultTimeOut)) == 0, "reopen");
    Check(StandardExchange(port, reporter, "MES", 3, 90, reply).hr == S_OK && reply.LineResult(0).ErrorFlag == 0 &&
              reply.LineResult(2).ErrorFlag == 0 && Reply::LeadingInt(reply.LineField(2, 1)) == 1,
          "three-line measurement");
  }
  {
    CCommPort absent;
    LONG code = absent.Open(Param(number + 100, 1000));
    Check(code == PORT_E_RS_OPEN, "an absent port fails with -207 (" + std::to_string(code) + ")");
  }
  std::printf("%s\n", failures == 0 ? "PASS" : "FAIL");
  return failures == 0 ? 0 : 1;
}
