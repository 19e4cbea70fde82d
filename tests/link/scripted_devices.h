// Devices that follow a script and record every call, for what real devices cannot be made to do
// on demand: a given time-out reaching the link unchanged, a send that fails, a peer that never
// falls silent.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/devices.h"
#include "link/port_codes.h"

namespace tintra::link::test {

struct DeviceLog {
  std::vector<std::string> calls;       // "usb.open 2", "rs.send COM3 A\r 1" ...
  std::vector<LONG> timeouts;           // the time-out of every call that takes one
  std::vector<LONG> chunkMax;           // maxBytes of every ReadChunk
  std::vector<std::ptrdiff_t> chunkOffsets;  // destination - buffer base of every ReadChunk
  std::vector<std::size_t> capacities;  // capacity of every serial Receive
  const char* base = nullptr;           // set by the test to its receive buffer
};

template <typename T>
T Next(std::deque<T>& queue, T otherwise) {
  if (queue.empty()) return otherwise;
  T value = queue.front();
  queue.pop_front();
  return value;
}

// What the scripted links do; the test fills it before and while the port uses them.
struct Script {
  std::deque<bool> usbOpens;          // false: the unit is absent
  std::deque<bool> usbSends;
  struct Chunk {
    std::string bytes;
    bool fail = false;
  };
  std::deque<Chunk> chunks;
  std::deque<LONG> serialOpens;       // 0, or the port code of the failure
  std::deque<LONG> serialSends;       // 0, or the port code of the failure
  struct Answer {
    std::string bytes;
    LONG code = 0;
  };
  std::deque<Answer> answers;         // serial receives; none left: a time-out
};

class ScriptedUsb final : public UsbEndpoint {
 public:
  ScriptedUsb(Script& script, DeviceLog& log, LONG unit) : script_(script), log_(log), unit_(unit) {}
  ~ScriptedUsb() override { log_.calls.push_back("usb.close " + std::to_string(unit_)); }
  bool Send(const char* text, std::size_t length, LONG timeoutMs) override {
    log_.calls.push_back("usb.send " + std::to_string(unit_) + " " + std::string(text, length));
    log_.timeouts.push_back(timeoutMs);
    return Next(script_.usbSends, true);
  }
  LONG ReadChunk(char* destination, LONG timeoutMs, LONG maxBytes) override {
    log_.calls.push_back("usb.read " + std::to_string(unit_));
    log_.timeouts.push_back(timeoutMs);
    log_.chunkMax.push_back(maxBytes);
    if (log_.base) log_.chunkOffsets.push_back(destination - log_.base);
    if (script_.chunks.empty()) return -1;
    const Script::Chunk c = Next(script_.chunks, {});
    // Like the real endpoints: a transfer that does not fit is refused.
    if (c.fail || c.bytes.size() > static_cast<std::size_t>(maxBytes)) return -1;
    c.bytes.copy(destination, c.bytes.size());
    return static_cast<LONG>(c.bytes.size());
  }

 private:
  Script& script_;
  DeviceLog& log_;
  LONG unit_;
};

class ScriptedSerial final : public SerialLink {
 public:
  ScriptedSerial(Script& script, DeviceLog& log, std::string name) : script_(script), log_(log), name_(std::move(name)) {}
  ~ScriptedSerial() override { log_.calls.push_back("rs.close " + name_); }
  LONG Send(const char* text, LONG ioOption) override {
    log_.calls.push_back("rs.send " + name_ + " " + text + " " + std::to_string(ioOption));
    return Next(script_.serialSends, LONG{0});
  }
  LONG Receive(char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs, LONG ioOption) override {
    log_.calls.push_back("rs.receive " + name_ + " " + std::to_string(lineCount) + " " + std::to_string(ioOption));
    log_.timeouts.push_back(timeoutMs);
    log_.capacities.push_back(capacity);
    if (script_.answers.empty()) return PORT_E_RS_TIMEOUT;
    const Script::Answer a = Next(script_.answers, {});
    a.bytes.copy(buffer, std::min(a.bytes.size(), capacity));
    return a.code;
  }

 private:
  Script& script_;
  DeviceLog& log_;
  std::string name_;
};

class ScriptedDevices final : public Devices {
 public:
  ScriptedDevices(Script& script, DeviceLog& log) : script_(script), log_(log) {}
  OpenResult<SerialLink> OpenSerial(const std::string& name, const SerialFormat& f, LONG openOption) override {
    log_.calls.push_back("rs.open " + name + " " + std::to_string(f.baudRate) + " " + std::to_string(f.byteSize) +
                         std::to_string(f.parity) + std::to_string(f.stopBits) + " " + std::to_string(openOption));
    const LONG code = Next(script_.serialOpens, LONG{0});
    if (code != 0) return {nullptr, code};
    return {std::make_unique<ScriptedSerial>(script_, log_, name), 0};
  }
  std::unique_ptr<UsbEndpoint> OpenUsb(LONG unit) override {
    log_.calls.push_back("usb.open " + std::to_string(unit));
    if (!Next(script_.usbOpens, true)) return nullptr;
    return std::make_unique<ScriptedUsb>(script_, log_, unit);
  }

 private:
  Script& script_;
  DeviceLog& log_;
};

}  // namespace tintra::link::test
