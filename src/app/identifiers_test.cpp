/*
 * Checks slug making, trimming with a fallback, and the search for a free id. The first two run
 * tables of inputs and expected results; the search runs against lambdas in place of a database
 * lookup, some of which record each candidate asked so that the order or number of calls can be
 * checked.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/free_identifier.h"
#include "app/slug.h"
#include "app/text_defaults.h"

namespace halvion {
namespace {

TEST(SlugifyId, Table) {
  struct Case {
    std::string input;
    std::string slug;
  };
  // The literal is split before "b" in the row with raw bytes because a hex escape would otherwise
  // take that letter as a further digit.
  const std::vector<Case> cases = {
      {"Core Router #1", "core-router-1"},
      {"  --Lab__Switch--  ", "lab-switch"},
      {"R1/0/1 (uplink)", "r1-0-1-uplink"},
      {"PE-01.lab", "pe-01-lab"},
      {"S\u00e3o Paulo", "s-o-paulo"},
      {"Stra\u00dfe 5", "stra-e-5"},
      {"\u00c5BC", "bc"},
      {"\u0130zmir", "i-zmir"},        // lower case is "i" + combining dot, which separates
      {"\u212Aelvin", "kelvin"},       // the Kelvin sign lower-cases to an ASCII k
      {"\u0391\u0392\u0393 7", "7"},  // Greek letters separate like punctuation
      {"caf\u00e9\u00e9\u00e9bar", "caf-bar"},
      {"", "device"},
      {"###", "device"},
      {"---", "device"},
      {"-x-", "x"},
      {"\u00e3\u00e3", "device"},
      {std::string("a\xff\xfe" "b"), "a-b"},  // bytes that are not UTF-8 separate
      {"ABC\tdef\n", "abc-def"},
  };
  // The input is printed on failure to tell the rows apart, since EXPECT_EQ carries on through the
  // table.
  for (const auto& c : cases) EXPECT_EQ(slugify_id(c.input), c.slug) << c.input;
}

TEST(TrimmedOrDefault, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string input;
    std::string result;
  };
  // The spaces around the fallback show that it comes back as given: only the input is trimmed.
  const std::string fallback = " Unknown ";
  const std::vector<Case> cases = {
      {"", " Unknown "},
      {" \t \t", " Unknown "},
      {"  core-1  ", "core-1"},
      {"a b", "a b"},
      {"\u00a0\u3000\u2028edge\u205f\u0085\r\n\v\f", "edge"},
      {"\u1680\u2000\u200a\u2029\u202f", " Unknown "},
      // Not White_Space: the information separators, the zero-width space, the BOM.
      {"\x1c" "x\x1f", "\x1c" "x\x1f"},
      {"\u200bx\ufeff", "\u200bx\ufeff"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed_or_default(c.input, fallback), c.result) << c.input;
}

TEST(FindFreeIdentifier, TriesTheBaseThenSuffixesUpToAThousand) {
  const std::string exhausted = "Could not generate a unique Work Session id.";
  std::set<std::string> taken = {"ws-device", "ws-device-2", "ws-device-3"};
  std::vector<std::string> asked;
  auto lookup = [&](const std::string& id) -> Result<bool> {
    asked.push_back(id);
    return taken.count(id) > 0;
  };
  auto id = find_free_identifier("ws-device", lookup, exhausted);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(*id, "ws-device-4");
  // Three taken ids mean four lookups: the search stops at the first free candidate and asks for
  // nothing beyond it.
  EXPECT_EQ(asked, (std::vector<std::string>{"ws-device", "ws-device-2", "ws-device-3",
                                             "ws-device-4"}));

  asked.clear();
  auto fresh = find_free_identifier("core", lookup, exhausted);
  EXPECT_EQ(*fresh, "core");

  // Only the last candidate is free.
  asked.clear();
  auto last = find_free_identifier(
      "x", [&](const std::string& id) -> Result<bool> { asked.push_back(id); return id != "x-1000"; },
      exhausted);
  EXPECT_EQ(*last, "x-1000");
  // The bare base plus suffixes 2 to 1000 make 1 + 999 = 1000 lookups, which pins both ends of the
  // range.
  EXPECT_EQ(asked.size(), 1000u);

  auto none = find_free_identifier("x", [](const std::string&) -> Result<bool> { return true; },
                                   exhausted);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), exhausted);

  // A lookup error must reach the caller unchanged; the exhausted text in its place would hide the
  // database failure.
  auto failing = find_free_identifier(
      "x", [](const std::string&) -> Result<bool> {
        return make_error("Inventory database error: database is locked");
      },
      exhausted);
  EXPECT_EQ(failing.error(), "Inventory database error: database is locked");
}

}  // namespace
}  // namespace halvion
