// The memory object end to end: the connect-time scan and status reads, channel selection by
// number and ID with the status cache, renaming, the status getters and the refresh's mode switch.
#include "wired_memory.h"

namespace {

using CommandList = std::vector<std::string>;

CommandList ScanOfAllChannels() {
  CommandList commands;
  for (int channel = 0; channel < 100; ++channel) {
    commands.push_back((channel < 10 ? "MCH,0" : "MCH,") + std::to_string(channel));
    commands.push_back("STR,4");
  }
  return commands;
}

CommandList Joined(CommandList first, const CommandList& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST_P(WiredMemory, ConnectScansEveryChannelThenReadsTheStatusTwice) {
  krosim::Config config = TwoProbes();
  config.channel_ids = {"", "", "AB_CD", "X,Y", "", "HERE"};
  Wire(config, "13", true);
  // The scan, the current channel selected again (whose status read finds the cache empty), then
  // the forced read.
  CommandList expected = ScanOfAllChannels();
  expected.push_back("MCH, 5");
  expected = Joined(expected, StatusRead("5", "13"));
  expected = Joined(expected, StatusRead("5", "13"));
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(ChannelNO(), 5);
  EXPECT_EQ(ChannelID(), "HERE");

  // IDs come back with their separators as spaces, so they can be selected by that text.
  sim->clear_commands();
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"AB CD")), S_OK);
  EXPECT_EQ(ChannelNO(), 2);
  EXPECT_EQ(ChannelID(), "AB CD");
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"X Y")), S_OK);
  EXPECT_EQ(ChannelNO(), 3);
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"AB_CD")), static_cast<HRESULT>(0x800401A3));
  ExpectReported(400, 419);
}

TEST_P(WiredMemory, ChannelNumbersOutsideTheRangeAreRefusedBeforeAnythingIsSent) {
  Wire(TwoProbes(), "13");
  for (const LONG channel : {-1L, 100L}) {
    EXPECT_EQ(memory->put_ChannelNO(channel), static_cast<HRESULT>(0x800401A2)) << channel;
    ExpectReported(400, 418);
  }
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ChannelNO(), 5);
  EXPECT_EQ(memory->get_ChannelNO(nullptr), E_POINTER);
  ExpectReported(400, 410);
  EXPECT_EQ(memory->get_ChannelID(nullptr), E_POINTER);
  ExpectReported(400, 410);
}

TEST_P(WiredMemory, ARevisitedChannelIsServedFromTheCache) {
  Wire(TwoProbes(), "13");
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  ASSERT_EQ(memory->put_ChannelNO(3), S_OK);
  EXPECT_EQ(Sent(), Joined(Joined({"MCH, 7"}, StatusRead("7", "13")), Joined({"MCH, 3"}, StatusRead("3", "13"))));

  // Channel 7 now holds a calibration on the instrument, which the cache does not know of.
  sim->modify([](krosim::InstrumentState& s) { s.channels[7].status[0].cal_probe_sno = 4242; });
  sim->clear_commands();
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  EXPECT_EQ(Sent(), CommandList{"MCH, 7"});
  LONG cal = 0, ref = 0, mode = 0;
  ASSERT_EQ(memory->GetMemoryStatus(1, &cal, &ref, &mode), S_OK);
  EXPECT_EQ(cal, 0);

  // A forced refresh reads the instrument and overwrites the cached entry.
  sim->clear_commands();
  memory->RefreshMemoryStatus(1);
  EXPECT_EQ(Sent(), StatusRead("7", "13"));
  ASSERT_EQ(memory->GetMemoryStatus(1, &cal, &ref, &mode), S_OK);
  EXPECT_EQ(cal, 4242);

  // Invalidated, the cache is read again on the next visit.
  memory->InvalidateMemoryStatus();
  ASSERT_EQ(memory->put_ChannelNO(3), S_OK);
  sim->clear_commands();
  ASSERT_EQ(memory->put_ChannelNO(7), S_OK);
  EXPECT_EQ(Sent(), Joined({"MCH, 7"}, StatusRead("7", "13")));
}

TEST_P(WiredMemory, ARefusedChannelSelectionChangesNothing) {
  Wire(TwoProbes(), "13");
  sim->fail_next("MCH", "ER10");
  EXPECT_EQ(memory->put_ChannelNO(8), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(Sent(), CommandList{"MCH, 8"});
  EXPECT_EQ(ChannelNO(), 5);
}

TEST_P(WiredMemory, AFailedStatusReadLeavesTheRecordsAndDoesNotFailTheSelection) {
  Wire(TwoProbes(), "13");
  sim->fail_next("TDR", "ER10");
  ASSERT_EQ(memory->put_ChannelNO(9), S_OK);
  // The reported reply ended the read at probe 1's "TDR": nothing restored after it.
  EXPECT_EQ(Sent(), (CommandList{"MCH, 9", "STR,0", "DPR,1", "OPR,1", "TDR,9"}));
  ExpectReported(500, 10);
}

TEST_P(WiredMemory, TheRefreshSwitchesToXyzInTheAnalyserAndFlickerModesAndBack) {
  for (const int mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE(mode);
    krosim::Config config = TwoProbes();
    config.display_mode = mode;
    Wire(config, "13");
    memory->RefreshMemoryStatus(1);
    EXPECT_EQ(Sent(), StatusRead("5", "13", mode));
    EXPECT_EQ(sim->state().display_mode, mode);
    Unwire();
  }
}

TEST_P(WiredMemory, AnEmptyOutputSetEndsTheRefreshWithAnEmptyList) {
  Wire(TwoProbes(), "13");
  ASSERT_EQ(outputProbes->RemoveAll(), S_OK);
  memory->RefreshMemoryStatus(1);
  EXPECT_EQ(Sent(), StatusRead("5", ""));
  EXPECT_EQ(Sent().back(), "OPR,");
}

TEST_P(WiredMemory, ChannelIdsAreFoundCaseSensitivelyAndTheLowerDuplicateWins) {
  krosim::Config config = TwoProbes();
  config.channel_ids = {"", "", "", "", "Twin", "", "Case", "", "", "Twin"};
  Wire(config, "13");
  ASSERT_EQ(memory->put_ChannelID(OwnedBstr(u"Twin")), S_OK);
  EXPECT_EQ(ChannelNO(), 4);
  EXPECT_EQ(ChannelID(), "Twin");
  sim->clear_commands();
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"case")), static_cast<HRESULT>(0x800401A3));
  ExpectReported(400, 419);
  EXPECT_EQ(memory->put_ChannelID(nullptr), static_cast<HRESULT>(0x800401A3));
  ExpectReported(400, 419);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ChannelNO(), 4);
}

struct RenameCase {
  std::u16string id;
  ULONG result;
  LONG detail;
};

TEST_P(WiredMemory, RenamingRefusesWhatWouldBreakTheCommandOrTheTable) {
  krosim::Config config = TwoProbes();
  config.channel_ids = {"", "", "Taken", "", "", "Mine"};
  Wire(config, "13");
  const std::vector<RenameCase> refused = {
      {u"Mine", 0x80040193, 403},          // the current channel's own ID
      {u"Taken", 0x80040193, 403},         // another channel's
      {u"", 0x80040193, 403},              // channels without an ID exist
      {u"ElevenChars", 0x800401A4, 420},   // 11 characters
      {u"A\rMCH,00", 0x800401A3, 419},     // would end the command and send another
      {u"A\nB", 0x800401A3, 419},
      {std::u16string(u"A\0B", 3), 0x800401A3, 419},
      {u"Tab\tX", 0x800401A3, 419},
  };
  for (const RenameCase& c : refused) {
    SCOPED_TRACE(test_support::Narrow(std::basic_string<OLECHAR>(c.id.begin(), c.id.end())));
    EXPECT_EQ(memory->SetChannelID(OwnedBstr(c.id)), static_cast<HRESULT>(c.result));
    ExpectReported(400, c.detail);
  }
  EXPECT_EQ(memory->SetChannelID(nullptr), static_cast<HRESULT>(0x800401A3));
  ExpectReported(400, 419);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(ChannelID(), "Mine");

  ASSERT_EQ(memory->SetChannelID(OwnedBstr(u"Ten chars!")), S_OK);
  EXPECT_EQ(Sent(), CommandList{"IDS,Ten chars!"});
  EXPECT_EQ(ChannelID(), "Ten chars!");
  EXPECT_EQ(sim->state().channels[5].id, "Ten chars!");
  // The old ID is free again; the new one is taken.
  EXPECT_EQ(memory->SetChannelID(OwnedBstr(u"Ten chars!")), static_cast<HRESULT>(0x80040193));
  ExpectReported(400, 403);
  ASSERT_EQ(memory->put_ChannelNO(2), S_OK);
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"Ten chars!")), S_OK);
  EXPECT_EQ(ChannelNO(), 5);
}

TEST_P(WiredMemory, ARefusedRenameKeepsBothCopies) {
  krosim::Config config = TwoProbes();
  config.channel_ids = {"", "", "", "", "", "Mine"};
  Wire(config, "13");
  sim->fail_next("IDS", "ER10");
  EXPECT_EQ(memory->SetChannelID(OwnedBstr(u"Other")), tintra::KroCodeResult(10));
  ExpectReported(500, 10);
  EXPECT_EQ(ChannelID(), "Mine");
  EXPECT_EQ(memory->put_ChannelID(OwnedBstr(u"Other")), static_cast<HRESULT>(0x800401A3));
}

TEST_P(WiredMemory, StatusAndReferenceColourOfTheCurrentChannel) {
  krosim::Config config = TwoProbes();
  config.channel = 0;  // the factory calibration
  Wire(config, "13");
  const krosim::InstrumentState state = sim->state();
  LONG cal = 0, ref = 0, mode = 0;
  ASSERT_EQ(memory->GetMemoryStatus(3, &cal, &ref, &mode), S_OK);
  EXPECT_EQ(cal, state.channels[0].status[2].cal_probe_sno);
  EXPECT_EQ(ref, state.channels[0].status[2].ref_probe_sno);
  EXPECT_NE(cal, 0);

  float x = 0, y = 0, lv = 0;
  ASSERT_EQ(memory->GetReferenceColor(OwnedBstr(u"P1"), &x, &y, &lv), S_OK);
  EXPECT_FLOAT_EQ(x, 0.3127f);
  EXPECT_FLOAT_EQ(y, 0.3290f);
  EXPECT_FLOAT_EQ(lv, 100.0f);
  EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"LEFT"), &x, &y, &lv), static_cast<HRESULT>(0x8004019C));
  ExpectReported(400, 412);
  context->ProbeAliasTable().SetID(1, u"LEFT");
  EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"LEFT"), &x, &y, &lv), S_OK);
  EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"P1"), &x, &y, &lv), S_OK);
  EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"P2"), &x, &y, &lv), static_cast<HRESULT>(0x8004019C));
  ExpectReported(400, 412);
  EXPECT_EQ(memory->GetReferenceColor(nullptr, &x, &y, &lv), static_cast<HRESULT>(0x800401A6));
  ExpectReported(400, 422);
  EXPECT_EQ(memory->GetReferenceColor(OwnedBstr(u"P1"), &x, nullptr, &lv), E_POINTER);
  ExpectReported(400, 410);

  EXPECT_EQ(memory->GetMemoryStatus(0, &cal, &ref, &mode), static_cast<HRESULT>(0x800401A5));
  ExpectReported(400, 421);
  EXPECT_EQ(memory->GetMemoryStatus(6, &cal, &ref, &mode), static_cast<HRESULT>(0x800401A5));
  ExpectReported(400, 421);
  EXPECT_EQ(memory->GetMemoryStatus(2, &cal, &ref, &mode), static_cast<HRESULT>(0x8004019C));
  ExpectReported(400, 412);
  // The pointers are checked first.
  EXPECT_EQ(memory->GetMemoryStatus(0, &cal, nullptr, &mode), E_POINTER);
  ExpectReported(400, 410);
  EXPECT_TRUE(Sent().empty());
}

TEST_P(WiredMemory, StatusNeverReadStaysUnknown) {
  Wire(TwoProbes(), "13");
  memory->InvalidateMemoryStatus();
  for (auto number : {1, 3}) *tintra::SharedProbeMemoryStatus(context, number) = tintra::ProbeMemoryStatus{};
  sim->fail_next("STR,0", "ER10");
  memory->RefreshMemoryStatus(1);
  ExpectReported(500, 10);
  LONG cal = 0, ref = 0, mode = 0;
  ASSERT_EQ(memory->GetMemoryStatus(1, &cal, &ref, &mode), S_OK);
  EXPECT_EQ(cal, -1);
  EXPECT_EQ(ref, -1);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(Sent(), CommandList{"STR,0"});
}

INSTANTIATE_TEST_SUITE_P(Links, WiredMemory, ::testing::Values(ModelLink::Serial, ModelLink::Usb), ModelLinkName);

}  // namespace
