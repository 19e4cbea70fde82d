// Numbers cross the link in the instrument's format whatever the process's locale: with a
// comma-decimal locale set, the command texts and the values read back are those of the C locale.
#include <clocale>
#include <cmath>

#include "e2e_fixture.h"
#include "link/command_text.h"

namespace tintra::link::test {
namespace {

class CommaLocale : public LinkTest {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(CommaLocale, NumbersInBothDirections) {
  Start();
  Reply reply;
  const CommandText ranges = CommandText("ARS").Fixed(2.5, 1, 3).Fixed(7.25, 1, 3);
  ASSERT_EQ(Run(ranges, reply).hr, S_OK);
  EXPECT_EQ(sim->commands().back(), "ARS,2.5,7.2");
  EXPECT_DOUBLE_EQ(sim->state().range1, 2.5);
  EXPECT_DOUBLE_EQ(sim->state().range2, 7.2);

  ASSERT_EQ(Run("STR,5", reply, 1, 13).hr, S_OK);
  EXPECT_DOUBLE_EQ(reply.FieldDouble(1), 2.5);
  EXPECT_DOUBLE_EQ(reply.FieldDouble(2), 7.2);

  sim->set_probe_xyz(1, 30.5, 40.25, 20.0);
  ASSERT_EQ(Run(CommandText("MCH").Int(5, 2), reply).hr, S_OK);
  EXPECT_EQ(sim->commands().back(), "MCH, 5");
  ASSERT_EQ(Run("XYZ", reply, 3, 90).hr, S_OK);
  // Probe 1 answers on the last line (last output position first): code, probe, X, Y, Z.
  EXPECT_EQ(Reply::LeadingInt(reply.LineField(2, 1)), 1);
  EXPECT_NEAR(Reply::LeadingDouble(reply.LineField(2, 2)), 30.5, 0.05);
  EXPECT_NEAR(Reply::LeadingDouble(reply.LineField(2, 3)), 40.25, 0.05);
  EXPECT_NEAR(Reply::LeadingDouble(reply.LineField(2, 4)), 20.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Links, CommaLocale, ::testing::Values(Link::Serial, Link::UsbTcp), LinkParamName);

}  // namespace
}  // namespace tintra::link::test
