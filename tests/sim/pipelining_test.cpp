// Commands sent together, in one write: every complete command in the simulator's buffer is
// answered, in order, without waiting for further bytes; overlong lines, stray carriage returns
// and oversized transfers among them cost only their own reply.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <thread>

#include "framing.h"
#include "kro_sim.h"
#include "link_clients.h"
#include "scratch.h"

namespace krosim {
namespace {

using namespace std::chrono_literals;

const std::string kIdoReply = "OK00,Kro-B2,Ver.1.20\r";

// One simulator link seen from the host: raw bytes out, the replies' bytes back.
class HostLink {
 public:
  virtual ~HostLink() = default;
  // The commands as the link frames them, back to back.
  virtual std::string together(const std::vector<std::string>& commands) const = 0;
  virtual void send_raw(const std::string& bytes) = 0;
  // `count` bytes of replies (on USB: the payloads of whole transfers); nullopt on a time-out.
  virtual std::optional<std::string> replies(std::size_t count) = 0;
};

class SerialHost : public HostLink {
 public:
  explicit SerialHost(const std::string& path) : port_(path) {}
  std::string together(const std::vector<std::string>& commands) const override {
    std::string bytes;
    for (const std::string& c : commands) bytes += c + "\r";
    return bytes;
  }
  void send_raw(const std::string& bytes) override { port_.send_raw(bytes); }
  std::optional<std::string> replies(std::size_t count) override { return port_.read_bytes(count); }

 private:
  test::SerialClient port_;
};

class UsbHost : public HostLink {
 public:
  explicit UsbHost(const std::string& address) : usb_(address) {}
  std::string together(const std::vector<std::string>& commands) const override {
    std::string bytes;
    for (const std::string& c : commands) bytes += test::UsbClient::frame(c);
    return bytes;
  }
  void send_raw(const std::string& bytes) override { usb_.send_raw(bytes); }
  std::optional<std::string> replies(std::size_t count) override {
    std::string out;
    while (out.size() < count) {
      auto t = usb_.transfer();
      if (!t) return std::nullopt;
      out += *t;
    }
    return out;
  }

 private:
  test::UsbClient usb_;
};

enum class Kind { Serial, UsbUnix, UsbTcp };

struct Served {
  test::Scratch scratch;  // declared first: removed last
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<HostLink> host;
};

std::unique_ptr<Served> serve(Kind kind, Config config = {}) {
  auto s = std::make_unique<Served>();
  s->sim = std::make_unique<Simulator>(std::move(config));
  switch (kind) {
    case Kind::Serial:
      s->host = std::make_unique<SerialHost>(s->sim->start_serial());
      break;
    case Kind::UsbUnix:
      s->host = std::make_unique<UsbHost>(s->sim->start_usb("unix:" + s->scratch.path("usb.sock")));
      break;
    case Kind::UsbTcp:
      s->host = std::make_unique<UsbHost>(s->sim->start_usb("tcp:127.0.0.1:0"));
      break;
  }
  return s;
}

// Sends `bytes` in one write from a thread of its own (the write may wait until the simulator
// has read it, which it does only as replies are taken) while the replies are read here.
std::optional<std::string> send_together_and_read(HostLink& host, const std::string& bytes,
                                                  std::size_t reply_bytes) {
  std::exception_ptr failure;
  std::thread writer([&] {
    try {
      host.send_raw(bytes);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  auto got = host.replies(reply_bytes);
  writer.join();
  if (failure) std::rethrow_exception(failure);
  return got;
}

class Pipelining : public ::testing::TestWithParam<Kind> {};

TEST_P(Pipelining, ThousandsOfCommandsInOneWriteAreAllAnsweredInOrder) {
  struct Case {
    const char* label;
    std::vector<std::string> commands;
    std::string replies;
  };
  std::vector<Case> cases(2);
  cases[0].label = "5000 IDO";
  for (int i = 0; i < 5000; ++i) {
    cases[0].commands.push_back("IDO");
    cases[0].replies += kIdoReply;
  }
  // Each "STR,3" reports the channel the "MCH" before it chose: order and sequence both show.
  cases[1].label = "2500 MCH and STR,3 pairs";
  for (int i = 0; i < 2500; ++i) {
    const int channel = (i * 37) % 100;
    const std::string two = std::string(channel < 10 ? "0" : "") + std::to_string(channel);
    cases[1].commands.push_back("MCH," + two);
    cases[1].commands.push_back("STR,3");
    cases[1].replies += "OK00\rOK00," + two + "\r";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto s = serve(GetParam());
    const auto got =
        send_together_and_read(*s->host, s->host->together(c.commands), c.replies.size());
    ASSERT_TRUE(got.has_value()) << "replies stopped";
    EXPECT_EQ(*got, c.replies);
    EXPECT_EQ(s->sim->commands(), c.commands);
  }
}

TEST_P(Pipelining, FaultsInAPipelineMeetOnlyTheirCommand) {
  struct Case {
    const char* label;
    std::function<void(Simulator&)> inject;
    std::vector<std::string> commands;
    std::string replies;
  };
  const std::string garbage = "\x02#@!\r";
  const Case cases[] = {
      {"refused", [](Simulator& sim) { sim.fail_next("STR,0", "ER10"); },
       {"STR,0", "STR,0", "IDO"}, "ER10\rOK00,0\r" + kIdoReply},
      {"silent and not carried out", [](Simulator& sim) { sim.silence_next("MDS"); },
       {"MDS,7", "STR,0", "IDO"}, "OK00,0\r" + kIdoReply},
      {"garbage", [&](Simulator& sim) { sim.garbage_next("IDO", garbage); },
       {"IDO", "STR,0", "IDO"}, garbage + "OK00,0\r" + kIdoReply},
      {"measuring", [](Simulator& sim) { sim.set_measure_ms(20); },
       {"XYZ", "IDO", "XYZ"}, "OK00,1,95.0500,100.0000,108.9000\r" + kIdoReply +
                                  "OK00,1,95.0500,100.0000,108.9000\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto s = serve(GetParam());
    c.inject(*s->sim);
    const auto got =
        send_together_and_read(*s->host, s->host->together(c.commands), c.replies.size());
    ASSERT_TRUE(got.has_value()) << "replies stopped";
    EXPECT_EQ(*got, c.replies);
    EXPECT_EQ(s->sim->commands(), c.commands);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Pipelining,
                         ::testing::Values(Kind::Serial, Kind::UsbUnix, Kind::UsbTcp),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           switch (info.param) {
                             case Kind::Serial: return std::string("Serial");
                             case Kind::UsbUnix: return std::string("UsbUnix");
                             case Kind::UsbTcp: return std::string("UsbTcp");
                           }
                           return std::string("Unknown");
                         });

// Paced output keeps its schedule per reply, and the next command waits for the reply before.
TEST(SerialPipelining, PacedRepliesOfCommandsSentTogetherArriveWholeAndInOrder) {
  Config config;
  config.pace = true;
  config.baud = 115200;
  auto s = serve(Kind::Serial, config);
  std::vector<std::string> commands;
  std::string replies;
  for (int i = 0; i < 50; ++i) {
    commands.push_back(i % 2 ? "STR,3" : "IDO");
    replies += i % 2 ? "OK00,00\r" : kIdoReply;
  }
  const auto got = send_together_and_read(*s->host, s->host->together(commands), replies.size());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, replies);
}

// Lines the instrument cannot take, sent together with good ones: each gets its documented
// answer at once, and afterwards the line holds nothing more (the next exchange reads its own
// reply).
TEST(SerialPipelining, OverlongLinesAndStrayCarriageReturnsCostOnlyTheirOwnReply) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string replies;
  };
  const std::string overlong(2000, 'Q');
  const std::string just_over(kMaxCommandLength + 1, 'Q');
  const Case cases[] = {
      {"two commands", "IDO\rSTR,0\r", kIdoReply + "OK00,0\r"},
      {"stray CR before", "\rIDO\r", "ER10\r" + kIdoReply},
      {"stray CR after", "IDO\r\rSTR,0\r", kIdoReply + "ER10\rOK00,0\r"},
      {"line feeds after CR", "IDO\r\nSTR,0\r\n", kIdoReply + "OK00,0\r"},
      {"overlong line", overlong + "\rIDO\r", "ER10\r" + kIdoReply},
      {"just over the limit", just_over + "\rIDO\r", "ER10\r" + kIdoReply},
      {"two overlong lines", overlong + "\r" + overlong + "\rIDO\r", "ER10\rER10\r" + kIdoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Simulator sim;
    test::SerialClient port(sim.start_serial());
    port.send_raw(c.bytes);
    EXPECT_EQ(port.read_bytes(c.replies.size()), c.replies);
    EXPECT_EQ(port.exchange("STR,3"), "OK00,00\r");
  }
}

TEST(UsbPipelining, OversizedAndEmptyTransfersCostOnlyTheirOwnReply) {
  std::string oversized;
  oversized += static_cast<char>(0xB8);
  oversized += static_cast<char>(0x0B);  // 3000 bytes
  oversized += std::string(3000, 'Z');
  struct Case {
    const char* label;
    std::string bytes;
    std::string replies;
  };
  const Case cases[] = {
      {"oversized transfer", oversized + test::UsbClient::frame("IDO"), "ER10\r" + kIdoReply},
      {"empty transfer", std::string(2, '\0') + test::UsbClient::frame("IDO"), kIdoReply},
      {"stray CR", test::UsbClient::frame("") + test::UsbClient::frame("IDO"), "ER10\r" + kIdoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Simulator sim;
    test::UsbClient usb(sim.start_usb("tcp:127.0.0.1:0"));
    usb.send_raw(c.bytes);
    std::string got;
    while (got.size() < c.replies.size()) {
      const auto t = usb.transfer();
      if (!t) break;
      got += *t;
    }
    EXPECT_EQ(got, c.replies);
    EXPECT_EQ(usb.exchange("STR,3"), "OK00,00\r");
  }
}

}  // namespace
}  // namespace krosim
