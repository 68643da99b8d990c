/*
 * Pins the exact text of the writer primitives, the tree writer and JsonContainerWriter. Strings
 * and floats run through tables of input and expected output, each case with a fresh buffer. The
 * compact and pretty tree tests share sample_tree, so they show one value in both layouts. The
 * last test drives the container writer by hand, as a record writer does.
 */
#include "records/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "records/json/json_value.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

TEST(JsonWriterTest, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Texts holding a NUL are built with an explicit length, since a std::string made from a bare
  // literal would stop at the first NUL.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x1b[0m", 4), R"("\u001b[0m")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ \x7f", "\"/ \x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Longer texts are scanned eight bytes at a time: escapes at and around word edges,
      // and the neighbours of the escaped bytes (0x20, '!', '#', '[', ']', 0x80, 0xff)
      // left alone.
      {"\"234567\\9abcdef\ng", R"("\"234567\\9abcdef\ng")"},
      {"0123456\t89abcde\x1f", R"("0123456\t89abcde\u001f")"},
      {"01234567\"", R"("01234567\"")"},
      {" !#[]\x80\xff~ !#[]\x80\xff~x", "\" !#[]\x80\xff~ !#[]\x80\xff~x\""},
      {std::string("0123456789abcdef\0", 17), R"("0123456789abcdef\u0000")"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.written) << c.written;
  }
}

TEST(JsonWriterTest, FloatLayouts) {
  struct Case {
    double value;
    const char* written;
  };
  // The cases sit on both sides of each layout limit: 1e15 is the last power of ten written out
  // and 1e16 the first with an exponent; 0.00001 is still plain while 0.000001 becomes 1e-6. 0.1 +
  // 0.2 needs 17 digits to round-trip.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {-2.0, "-2.0"},
      {1000000.0, "1000000.0"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e+16"},
      {12.34, "12.34"},
      {0.65, "0.65"},
      {0.001234, "0.001234"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1.234e33, "1.234e+33"},
      {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456.789, "123456.789"},
      {-1.5, "-1.5"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_float(out, c.value);
    // Compares std::string with const char* by content, so the sign of -0.0 is checked too, which
    // comparing doubles would miss.
    EXPECT_EQ(out, c.written);
  }
}

TEST(JsonWriterTest, Integers) {
  std::string out;
  // The minimum has no positive counterpart in 64 bits, so negating it before printing would
  // overflow.
  append_json_integer(out, std::numeric_limits<std::int64_t>::min());
  out.push_back(' ');
  append_json_integer(out, 0);
  out.push_back(' ');
  // This value does not fit std::int64_t and needs the unsigned function.
  append_json_unsigned(out, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out, "-9223372036854775808 0 18446744073709551615");
}

TEST(JsonWriterTest, BufferStartsWithCapacity128) {
  // At least, not equal: reserve() may allocate more than it is asked for.
  EXPECT_GE(make_json_buffer().capacity(), 128u);
}

JsonValue sample_tree() {
  JsonObject inner;
  // "b" is set before "a", and "name" before "list" and "inner", yet the expected texts list keys
  // alphabetically: the order comes from the tree, not from the calls to set().
  inner.set("b", JsonValue(JsonArray{}));
  inner.set("a", JsonValue(JsonObject{}));
  JsonObject root;
  root.set("name", "r1");
  // One element for each of several scalar kinds, so the visit in append_json_value takes a
  // different branch from one to the next.
  root.set("list", JsonValue(JsonArray{1, JsonValue(-2), 1.5, true, nullptr}));
  root.set("inner", JsonValue(std::move(inner)));
  return JsonValue(std::move(root));
}

TEST(JsonWriterTest, CompactValue) {
  EXPECT_EQ(write_json_compact(sample_tree()),
            R"({"inner":{"a":{},"b":[]},"list":[1,-2,1.5,true,null],"name":"r1"})");
}

TEST(JsonWriterTest, PrettyValue) {
  EXPECT_EQ(write_json_pretty(sample_tree()),
            "{\n"
            "  \"inner\": {\n"
            "    \"a\": {},\n"
            "    \"b\": []\n"
            "  },\n"
            "  \"list\": [\n"
            "    1,\n"
            "    -2,\n"
            "    1.5,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"name\": \"r1\"\n"
            "}");
  // At the root, empty containers stay on one line and a scalar is written without any bracket or
  // indentation.
  EXPECT_EQ(write_json_pretty(JsonValue(JsonArray{})), "[]");
  EXPECT_EQ(write_json_pretty(JsonValue(JsonObject{})), "{}");
  EXPECT_EQ(write_json_pretty(JsonValue("x")), "\"x\"");
}

// A record writer drives the container writer field by field in declaration order.
TEST(JsonWriterTest, ContainerWriterInBothLayouts) {
  for (JsonLayout layout : {JsonLayout::compact, JsonLayout::pretty}) {
    std::string out = make_json_buffer();
    JsonContainerWriter record(out, layout, 0, JsonContainer::object);
    // "zeta" goes before "alpha" and must stay there: the container writer keeps the order of the
    // calls and does not sort.
    record.key("zeta");
    append_json_string(out, "z");
    record.key("alpha");
    {
      // inner_level() is 1 here, so in the pretty layout the 7 is indented four blanks and the
      // closing bracket two.
      JsonContainerWriter list(out, layout, record.inner_level(), JsonContainer::array);
      list.element();
      append_json_integer(out, 7);
      // The list has to be closed before the next record.key(), as both writers append to the same
      // `out`.
      list.end();
    }
    record.key("empty");
    {
      JsonContainerWriter list(out, layout, record.inner_level(), JsonContainer::array);
      // Ending without any element() leaves the list's empty_ set, which gives "[]" in both
      // layouts.
      list.end();
    }
    record.end();
    if (layout == JsonLayout::compact) {
      EXPECT_EQ(out, R"({"zeta":"z","alpha":[7],"empty":[]})");
    } else {
      EXPECT_EQ(out, "{\n  \"zeta\": \"z\",\n  \"alpha\": [\n    7\n  ],\n  \"empty\": []\n}");
    }
  }
}

}  // namespace
}  // namespace halvion
