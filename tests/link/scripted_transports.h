// Transports that follow a script and record every call, for the port's tables of results that
// real devices cannot be made to produce on demand.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_transport.h"
#include "link/usb_transport.h"

struct TransportLog {
  std::vector<std::string> calls;       // "usb.open 2", "rs.send COM3 A\r" ...
  std::vector<LONG> timeouts;           // the time-out of every call that takes one
  std::vector<LONG> chunkMax;           // maxBytes of every ReadChunk
  std::vector<std::ptrdiff_t> chunkOffsets;  // destination - buffer base of every ReadChunk
  std::vector<std::size_t> capacities;  // capacity of every serial Receive
  const char* base = nullptr;           // set by the test to its receive buffer
};

struct ScriptedUsb final : UsbTransport {
  explicit ScriptedUsb(TransportLog& log) : log(log) {}
  TransportLog& log;
  std::deque<LONG> openResults;
  std::deque<LONG> sendResults;
  // Each chunk: the bytes to deliver, or a failure when `fail` is set.
  struct Chunk { std::string bytes; LONG fail = 0; };
  std::deque<Chunk> chunks;

  LONG Open(LONG unit) override {
    log.calls.push_back("usb.open " + std::to_string(unit));
    return Next(openResults, 0);
  }
  void Close(LONG unit) override { log.calls.push_back("usb.close " + std::to_string(unit)); }
  LONG Send(LONG unit, const char* text, LONG timeoutMs, LONG length) override {
    log.calls.push_back("usb.send " + std::to_string(unit) + " " + std::string(text, length));
    log.timeouts.push_back(timeoutMs);
    return Next(sendResults, length);
  }
  LONG ReadChunk(LONG unit, char* destination, LONG timeoutMs, LONG maxBytes) override {
    log.calls.push_back("usb.read " + std::to_string(unit));
    log.timeouts.push_back(timeoutMs);
    log.chunkMax.push_back(maxBytes);
    if (log.base) log.chunkOffsets.push_back(destination - log.base);
    if (chunks.empty()) return -1;
    Chunk c = chunks.front();
    chunks.pop_front();
    if (c.fail) return c.fail;
    // Like the real transport: a transfer that does not fit is refused.
    if (c.bytes.size() > static_cast<std::size_t>(maxBytes)) return -1;
    c.bytes.copy(destination, c.bytes.size());
    return static_cast<LONG>(c.bytes.size());
  }

  static LONG Next(std::deque<LONG>& q, LONG otherwise) {
    if (q.empty()) return otherwise;
    LONG v = q.front();
    q.pop_front();
    return v;
  }
};

struct ScriptedSerial final : SerialTransport {
  explicit ScriptedSerial(TransportLog& log) : log(log) {}
  TransportLog& log;
  std::deque<LONG> openResults;
  std::deque<LONG> sendResults;
  struct Answer { std::string bytes; LONG result = RS_OK; };
  std::deque<Answer> answers;

  LONG Open(const char* name, LONG baud, BYTE byteSize, BYTE parity, BYTE stopBits, LONG option) override {
    log.calls.push_back("rs.open " + std::string(name) + " " + std::to_string(baud) + " " +
                        std::to_string(byteSize) + std::to_string(parity) + std::to_string(stopBits) + " " +
                        std::to_string(option));
    return ScriptedUsb::Next(openResults, RS_OK);
  }
  void Close(const char* name) override { log.calls.push_back("rs.close " + std::string(name)); }
  LONG Send(const char* name, const char* text, LONG option) override {
    log.calls.push_back("rs.send " + std::string(name) + " " + text + " " + std::to_string(option));
    return ScriptedUsb::Next(sendResults, RS_OK);
  }
  LONG Receive(const char* name, char* buffer, std::size_t capacity, LONG lineCount, LONG timeoutMs,
               LONG option) override {
    log.calls.push_back("rs.receive " + std::string(name) + " " + std::to_string(lineCount) + " " +
                        std::to_string(option));
    log.timeouts.push_back(timeoutMs);
    log.capacities.push_back(capacity);
    if (answers.empty()) return RS_TIMEOUT;
    Answer a = answers.front();
    answers.pop_front();
    a.bytes.copy(buffer, std::min(a.bytes.size(), capacity));
    return a.result;
  }
};
