/*
 * Checks the Telnet filter with literal byte sequences, comparing terminal data and device replies
 * after each read. The parameterised table covers general negotiation with no screen size set, so
 * there the window-size option is refused like the others. Two separate tests cover agreeing on
 * the window size and encoding it. Cases with several reads pass one state through all of them,
 * which is how commands cut between reads are exercised.
 */
#include "terminal/telnet_filter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace halvion {
namespace {

// Takes ints so that values up to 255 can be listed without casts, mixed with characters. Built
// byte by byte, the string keeps its zeros, where a plain literal converted to std::string would
// end at the first one.
std::string b(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// One call's input, then the data and replies expected from that call alone, not a running total.
struct Read {
  std::string in;
  std::string data;
  std::string replies;
};

// `start` allows a case to begin in the middle of a command, as EmptyReadChangesNothing does.
struct FilterCase {
  const char* name;
  TelnetFilterState start;
  std::vector<Read> reads;  // one call each, in order, on the same state
  TelnetFilterState end;
};

constexpr TelnetFilterState kData{};
// Fills the first two members by position, so it depends on phase and verb staying first in
// TelnetFilterState; the others keep their defaults.
constexpr TelnetFilterState in_phase(TelnetFilterPhase phase, std::uint8_t verb = 0) {
  return TelnetFilterState{phase, verb};
}

// The phase, and the verb where it counts (it is read only in the option phase).
std::string shown(const TelnetFilterState& state) {
  // For example "0" in the data phase and "2/253" while waiting for the option of a DO.
  std::string text = std::to_string(static_cast<int>(state.phase));
  if (state.phase == TelnetFilterPhase::option) text += "/" + std::to_string(state.verb);
  return text;
}

class TelnetFilterTable : public ::testing::TestWithParam<FilterCase> {};

// The state is created once per case, outside the loop. A fresh one for each read would lose the
// half-finished command that the cut cases are about.
TEST_P(TelnetFilterTable, FiltersEachRead) {
  const FilterCase& c = GetParam();
  TelnetFilterState state = c.start;
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    TelnetFilterOutput out = telnet_filter_negotiation(state, c.reads[i].in);
    EXPECT_EQ(out.data, c.reads[i].data) << "read " << i;
    EXPECT_EQ(out.replies, c.reads[i].replies) << "read " << i;
  }
  // Whole states are not compared, because a finished command leaves its verb behind: after DO 24
  // the phase is data again but verb is still 253, while kData has 0. The carriage-return flag is
  // not checked here either; CrNulCutBetweenReads shows its effect through the data.
  EXPECT_EQ(shown(state), shown(c.end));
}

// In CrNulCutBetweenReads the first read ends on CR and sets the flag, so the next read loses its
// first NUL and keeps the second. In CrNulAfterEscapedIac the 255 pair clears the flag, so the NUL
// after it stays, while the later CR NUL loses its NUL. The function at the end uses each case's
// name as the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Negotiation, TelnetFilterTable,
    ::testing::Values(
        FilterCase{"PlainTextPassesUnchanged", kData,
                   {{"login: \r\n", "login: \r\n", ""}}, kData},
        FilterCase{"WillIsRefusedWithDont", kData, {{b({255, 251, 1}), "", b({255, 254, 1})}},
                   kData},
        FilterCase{"DoIsRefusedWithWont", kData, {{b({255, 253, 24}), "", b({255, 252, 24})}},
                   kData},
        FilterCase{"WontAndDontGetNoAnswer", kData,
                   {{b({255, 252, 3, 255, 254, 1}), "", ""}}, kData},
        FilterCase{"RepeatedOfferIsRefusedEachTime", kData,
                   {{b({255, 251, 1, 'a', 255, 251, 1}), "a", b({255, 254, 1, 255, 254, 1})}},
                   kData},
        FilterCase{"RepliesKeepTheOrderOfTheirVerbs", kData,
                   {{b({255, 253, 24, 255, 251, 3, 255, 253, 31}), "",
                     b({255, 252, 24, 255, 254, 3, 255, 252, 31})}},
                   kData},
        FilterCase{"OptionCode255IsAnOptionAfterAVerb", kData,
                   {{b({255, 251, 255}), "", b({255, 254, 255})}}, kData},
        FilterCase{"SubnegotiationIsDropped", kData,
                   {{b({'<', 255, 250, 24, 1, 255, 240, '>'}), "<>", ""}}, kData},
        FilterCase{"EscapedIacInsideSubnegotiationStaysInside", kData,
                   {{b({255, 250, 24, 255, 255, 1, 255, 240, 'x'}), "x", ""}}, kData},
        FilterCase{"OtherByteAfterIacInsideSubnegotiationStaysInside", kData,
                   {{b({255, 250, 24, 255, 1, 'y', 255, 240, 'x'}), "x", ""}}, kData},
        FilterCase{"VerbsInsideSubnegotiationAreNotAnswered", kData,
                   {{b({255, 250, 255, 251, 1, 255, 240}), "", ""}}, kData},
        FilterCase{"EscapedIacIsOneDataByte", kData,
                   {{b({'a', 255, 255, 'b'}), b({'a', 255, 'b'}), ""}}, kData},
        FilterCase{"NopGaAndStraySeAreDropped", kData,
                   {{b({'a', 255, 241, 'b', 255, 249, 'c', 255, 240, 'd'}), "abcd", ""}}, kData},
        FilterCase{"IacAtTheEndOfARead", kData,
                   {{b({'a', 255}), "a", ""}, {b({253, 24, 'b'}), "b", b({255, 252, 24})}},
                   kData},
        FilterCase{"VerbAtTheEndOfARead", kData,
                   {{b({255, 251}), "", ""}, {b({1, 'b'}), "b", b({255, 254, 1})}}, kData},
        FilterCase{"SubnegotiationOverThreeReads", kData,
                   {{b({255, 250, 24}), "", ""}, {b({'v', 't', 255}), "", ""},
                    {b({240, 'k'}), "k", ""}},
                   kData},
        FilterCase{"ReadEndsInsideASubnegotiation", kData,
                   {{b({'a', 255, 250, 31, 0}), "a", ""}},
                   in_phase(TelnetFilterPhase::subnegotiation)},
        FilterCase{"ReadEndsAfterAVerbKeepsTheVerb", kData,
                   {{b({255, 253}), "", ""}},
                   in_phase(TelnetFilterPhase::option, 253)},
        FilterCase{"NulOfCrNulIsDropped", kData,
                   {{b({'a', '\r', 0, 'b', '\r', '\n', 0, 'c', 0, 0}), b({'a', '\r', 'b', '\r', '\n', 0, 'c', 0, 0}), ""}},
                   kData},
        FilterCase{"CrNulCutBetweenReads", kData,
                   {{b({'a', '\r'}), b({'a', '\r'}), ""}, {b({0, 0, 'b'}), b({0, 'b'}), ""}},
                   kData},
        FilterCase{"CrNulAfterEscapedIac", kData,
                   {{b({'\r', 255, 255, 0, '\r', 0}), b({'\r', 255, 0, '\r'}), ""}}, kData},
        FilterCase{"NulAfterACommandIsKept", kData,
                   {{b({'\r', 255, 241, 0}), b({'\r', 0}), ""}}, kData},
        FilterCase{"EmptyReadChangesNothing", in_phase(TelnetFilterPhase::option, 251),
                   {{"", "", ""}}, in_phase(TelnetFilterPhase::option, 251)}),
    [](const ::testing::TestParamInfo<FilterCase>& info) -> std::string { return std::string(info.param.name); });

// The device asks for the window size while the screen's size is known: agreed once, the size
// at once; asked again, no answer; told to stop, confirmed once. Unknown size: refused each time.
TEST(TelnetWindowSize, IsAgreedOnceWhileTheSizeIsKnown) {
  // The sides are two bytes each, high byte first: 0, 80 for the columns and 0, 24 for the rows.
  const std::string naws_sb_80x24 = b({255, 250, 31, 0, 80, 0, 24, 255, 240});
  struct Step {
    std::string in;
    std::string data;
    std::string replies;
    // The flag expected after the step. It is checked besides the replies because a step without
    // an answer may leave it either way: true after a repeated DO, false after a repeated DONT.
    bool agreed;
  };
  // KnownSize walks the whole cycle: DO is agreed with the size attached, a second DO is silent,
  // DONT is confirmed, a second DONT is silent, and a new DO is agreed again, size included.
  // CutBetweenReads expects no agreement until the option byte 31 arrives. DeviceOffersItsOwn
  // shows that a known size does not make the filter accept the device's own WILL.
  const struct {
    const char* name;
    std::optional<TerminalSize> window;
    std::vector<Step> steps;
  } cases[] = {
      {"KnownSize", TerminalSize{80, 24},
       {{b({255, 253, 31}), "", b({255, 251, 31}) + naws_sb_80x24, true},
        {b({'a', 255, 253, 31, 'b'}), "ab", "", true},
        {b({255, 254, 31}), "", b({255, 252, 31}), false},
        {b({255, 254, 31}), "", "", false},
        {b({255, 253, 31}), "", b({255, 251, 31}) + naws_sb_80x24, true}}},
      {"CutBetweenReads", TerminalSize{80, 24},
       {{b({255, 253}), "", "", false}, {b({31, 'x'}), "x", b({255, 251, 31}) + naws_sb_80x24, true}}},
      {"UnknownSize", std::nullopt,
       {{b({255, 253, 31}), "", b({255, 252, 31}), false},
        {b({255, 253, 31}), "", b({255, 252, 31}), false},
        {b({255, 254, 31}), "", "", false}}},
      {"DeviceOffersItsOwn", TerminalSize{80, 24}, {{b({255, 251, 31}), "", b({255, 254, 31}), false}}},
  };
  for (const auto& c : cases) {
    // A new state per case, so an agreement reached in one case cannot silence the answer in the
    // next.
    TelnetFilterState state;
    state.window = c.window;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      TelnetFilterOutput out = telnet_filter_negotiation(state, c.steps[i].in);
      EXPECT_EQ(out.data, c.steps[i].data) << c.name << " step " << i;
      EXPECT_EQ(out.replies, c.steps[i].replies) << c.name << " step " << i;
      EXPECT_EQ(state.window_size_agreed, c.steps[i].agreed) << c.name << " step " << i;
    }
    // Each case's last step completes its command, so the filter must be back to plain data.
    EXPECT_EQ(state.phase, TelnetFilterPhase::data) << c.name;
  }
}

// The sizes are chosen for the bytes they produce: 255 doubles one low byte, 300 splits into 1 and
// 44, 65535 doubles both of its bytes, and 70000 is capped to the same four bytes as 65535.
// Undoubled, a 255 in a side would look like the start of the closing IAC SE.
TEST(TelnetWindowSize, MessageCarriesTwoBytesPerSideWithIacDoubled) {
  const struct {
    TerminalSize size;
    std::string message;
  } cases[] = {
      {{80, 24}, b({255, 250, 31, 0, 80, 0, 24, 255, 240})},
      {{255, 40}, b({255, 250, 31, 0, 255, 255, 0, 40, 255, 240})},
      {{300, 65535}, b({255, 250, 31, 1, 44, 255, 255, 255, 255, 255, 240})},
      {{70000, 1}, b({255, 250, 31, 255, 255, 255, 255, 0, 1, 255, 240})},
  };
  for (const auto& c : cases) {
    // The size is added to the failure text because these cases have no names.
    EXPECT_EQ(telnet_window_size_message(c.size), c.message) << c.size.columns << "x" << c.size.rows;
  }
}

}  // namespace
}  // namespace halvion
