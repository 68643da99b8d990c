/*
 * Exercises the tokenizer by two routes and compares exact text. Whole documents go through
 * parse_json_value, and error_of folds the outcome into one string, so tables can mix accepted and
 * rejected input. Tests of skipping, storing strings, record arrays, data positions and wiping
 * drive a JsonTextInput directly, following its call order: peek, advance past the bracket, ask
 * for the next key or element, then read it. Each input is built from its own text, so no
 * position, budget or scratch buffer is shared between cases.
 */
#include "records/json/json_text_input.h"

#include <gtest/gtest.h>

#include <string>

#include "records/json/json_describe.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

std::string error_of(std::string_view text, JsonInputForm form = JsonInputForm::text) {
  Result<JsonValue> result = parse_json_value(text, form);
  if (result.ok()) return "ok: " + write_json_compact(*result);
  return result.error();
}

// One table row. `message` is the whole expected outcome: an error with its position, "ok: " plus
// the rewritten value, or a bare "ok" in tests that look at a Status.
struct ErrorCase {
  std::string text;
  std::string message;
};

// Most columns are those of the unexpected byte: in {"a":1 "b":2} the second key's quote is byte
// 8. When the input ends too early the last byte is named instead, so [1,2 gives column 4.
TEST(JsonTextInputTest, SyntaxMessagesWithPositions) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"[1,x]", "expected value at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trxe", "expected ident at line 1 column 3"},
      {"[nul]", "expected ident at line 1 column 5"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {R"({"a":1,2})", "key must be a string at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "invalid number at line 1 column 2"},
      {"1e+", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1.5e999 ", "number out of range at line 1 column 8"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12g4")", "invalid escape at line 1 column 7"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\x")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
      {"[\"\xc3\xa9\" x]", "expected `,` or `]` at line 1 column 7"},
      {"[1,\n]", "trailing comma at line 2 column 1"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the input is printed because rows
  // have no names.
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// Plain runs of a string are scanned several bytes at a time; the first special byte must
// be found wherever it falls in such a run.
TEST(JsonTextInputTest, SpecialBytesAtEveryOffsetOfALongString) {
  // The four bytes added below put the special byte 4 to 23 bytes into the string, which covers
  // every alignment within an 8-byte or a 16-byte step.
  for (std::size_t offset = 0; offset < 20; ++offset) {
    std::string plain(offset, 'a');
    plain += "\xc3\xa9~\x7f";
    EXPECT_EQ(error_of("\"" + plain + "\""), "ok: \"" + plain + "\"");
    EXPECT_EQ(error_of("\"" + plain + "\\n\""), "ok: \"" + plain + "\\n\"");
    // The opening quote is column 1 and the plain bytes fill columns 2 to size + 1, so the control
    // byte is at size + 2: column 6 for offset 0, where `plain` has 4 bytes.
    EXPECT_EQ(error_of("\"" + plain + "\x1f\""),
              "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                  std::to_string(plain.size() + 2));
  }
}

// Runs of one-letter escapes are decoded on a short road and \u on the long one; both must
// agree with each other and keep the messages and positions of a bad escape inside a run.
TEST(JsonTextInputTest, EscapeRunsAndTheirFaults) {
  // Columns count raw input bytes, not decoded ones. In "\n\q" the first escape takes columns 2
  // and 3, so the faulty letter is at column 5 although only one character was decoded before it.
  const ErrorCase cases[] = {
      {R"("a\r\n\tb\"c\u00e9\n\/")", "ok: \"a\\r\\n\\tb\\\"c\xc3\xa9\\n/\""},
      {R"("\n\q")", "invalid escape at line 1 column 5"},
      {R"("\n\u12g4")", "invalid escape at line 1 column 9"},
      {"\"\\n\\", "EOF while parsing a string at line 1 column 4"},
      {"\"\\t\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"\"\\r\\n", "EOF while parsing a string at line 1 column 5"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;

  // The decoding buffer is reused: a short string after a long one holds only its own bytes.
  std::string long_text;
  // Each round adds 8 input bytes that decode to 6, so the first string leaves 1200 bytes in the
  // buffer before the second one needs just 3.
  for (int i = 0; i < 200; ++i) long_text += "line\\r\\n";
  EXPECT_EQ(error_of("[\"" + long_text + "\",\"x\\ty\"]"),
            "ok: [\"" + long_text + "\",\"x\\ty\"]");

  // The first string has an escape and the second has none, so both ways of producing the text
  // store into the same `out`. Its earlier content is longer than either result, so a store that
  // appended or left a tail would show.
  JsonTextInput in(R"("a\nb" "plain")");
  std::string out = "earlier text";
  ASSERT_TRUE(in.read_string_into(out).ok());
  EXPECT_EQ(out, "a\nb");
  // This call is needed as well as checked: read_string_into expects the quote as the next byte,
  // and a blank still separates the two strings.
  ASSERT_EQ(in.peek(), '"');  // past the blank, at the next quote
  ASSERT_TRUE(in.read_string_into(out).ok());
  EXPECT_EQ(out, "plain");
}

TEST(JsonTextInputTest, ValuesAndNumberClasses) {
  // The limits of each kind are tried from both sides: 18446744073709551615 is the largest 64-bit
  // unsigned value and one more turns into a double. Too small a number becomes zero and keeps its
  // sign, whereas 1e400 is an error. An exponent beyond the range of a double is accepted if the
  // whole value fits: thirty decimal places and e330 give 1e+300. The first row also shows that
  // the last of two equal keys wins and that keys are written in sorted order.
  const ErrorCase cases[] = {
      {R"( {"b":[1,-2,3.5,-0,1e2,0.5E-1],"a":{"x":null,"x":true}} )",
       R"(ok: {"a":{"x":true},"b":[1,-2,3.5,-0.0,100.0,0.05]})"},
      {"18446744073709551615", "ok: 18446744073709551615"},
      {"18446744073709551616", "ok: 1.8446744073709552e+19"},
      {"-9223372036854775808", "ok: -9223372036854775808"},
      {"-9223372036854775809", "ok: -9.223372036854776e+18"},
      {"1e-400", "ok: 0.0"},
      {"-1e-400", "ok: -0.0"},
      {"5e-324", "ok: 5e-324"},
      {"2.2250738585072011e-308", "ok: 2.225073858507201e-308"},
      {"1.7976931348623157e308", "ok: 1.7976931348623157e+308"},
      {"0.000000000000000000000000000001e330", "ok: 1e+300"},
      {R"("\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t")", "ok: \"\xc3\xa9\xf0\x9f\x98\x80/\\\"\\\\\\b\\f\\n\\r\\t\""},
      {R"({"\u0061":1})", R"(ok: {"a":1})"},
      {"[[],{},\"\"]", R"(ok: [[],{},""])"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;

  // The written form cannot fully show how a number was classified, so the kinds are checked
  // directly.
  Result<JsonValue> value = parse_json_value("[0,-1,-0,1.0,12345678901234567890123]");
  ASSERT_TRUE(value.ok());
  const JsonArray& numbers = value->as_array();
  EXPECT_EQ(numbers[0].number_kind(), JsonNumberKind::unsigned_integer);
  EXPECT_EQ(numbers[1].number_kind(), JsonNumberKind::signed_integer);
  // -0 has no fraction or exponent but is floating, since no integer kind can hold a negative
  // zero.
  EXPECT_EQ(numbers[2].number_kind(), JsonNumberKind::floating);
  // A fraction makes the number floating even when its value is whole; it is not reduced to an
  // integer.
  EXPECT_EQ(numbers[3].number_kind(), JsonNumberKind::floating);
  EXPECT_EQ(numbers[4].number_kind(), JsonNumberKind::floating);
}

TEST(JsonTextInputTest, BytesFormChecksUtf8OfStrings) {
  const ErrorCase cases[] = {
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 4"},
      {"[\"\\n\xc3\"]", "invalid unicode code point at line 1 column 6"},
      {"{\"\xed\xa0\x80\":1}", "invalid unicode code point at line 1 column 6"},  // a surrogate
      {"[\"\xc0\xaf\"]", "invalid unicode code point at line 1 column 5"},          // overlong
      {"[\"\xf4\x90\x80\x80\"]", "invalid unicode code point at line 1 column 7"},  // > U+10FFFF
      {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "ok: \"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      // Escapes between the raw bytes: a character cut by an escape, a stray continuation
      // byte after one, and whole characters on both sides.
      {"[\"\xc3\\n\"]", "invalid unicode code point at line 1 column 6"},
      {"[\"\\u00e9\xa9\"]", "invalid unicode code point at line 1 column 10"},
      {"[\"\xc3\\u00a9\"]", "invalid unicode code point at line 1 column 10"},
      {"[\"\xc3\xa9\\n\xe2\x86\x92\\t\"]", "ok: [\"\xc3\xa9\\n\xe2\x86\x92\\t\"]"},
      // A syntax fault later in the string is named before the bad byte.
      {"[\"\xff\\q\"]", "invalid escape at line 1 column 5"},
      {"[\"\xff\\n\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(error_of(c.text, JsonInputForm::bytes), c.message) << c.text;
  }
  // The same bytes are accepted and written back unchanged in text form, so the check depends on
  // the form alone.
  EXPECT_EQ(error_of("[\"\xff\"]", JsonInputForm::text), "ok: [\"\xff\"]");

  // Runs are passed over a word at a time: a bad byte or a character across a word boundary
  // must be judged wherever it falls, before and after an escape, in keys and values.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    const std::string plain(offset, 'a');
    // The bracket and opening quote take columns 1 and 2, the two runs and the bad byte 2 * offset
    // + 1 more, which puts the closing quote at 2 * offset + 4.
    EXPECT_EQ(error_of("[\"" + plain + "\xff" + plain + "\"]", JsonInputForm::bytes),
              "invalid unicode code point at line 1 column " + std::to_string(2 * offset + 4));
    EXPECT_EQ(error_of("[\"" + plain + "\xff\"]", JsonInputForm::bytes),
              "invalid unicode code point at line 1 column " + std::to_string(offset + 4));
    const std::string good = plain + "\xe2\x86\x92" + plain;
    EXPECT_EQ(error_of("\"" + good + "\\n" + good + "\"", JsonInputForm::bytes),
              "ok: \"" + good + "\\n" + good + "\"");
    // A three-byte character without its last byte. The next byte is an 'a', or the closing quote
    // or escape end when offset is 0, so a lead byte must not be accepted on the strength of its
    // first continuation byte.
    const std::string bad = plain + "\xe2\x86" + plain;
    EXPECT_EQ(error_of("{\"" + bad + "\":1}", JsonInputForm::bytes),
              "invalid unicode code point at line 1 column " + std::to_string(bad.size() + 3));
    // The opening quote and the two-byte escape add 3 columns before `bad`, and the closing quote
    // is one further. With offset 0 that is 3 + 2 + 4 = 9.
    EXPECT_EQ(error_of("\"" + good + "\\t" + bad + "\"", JsonInputForm::bytes),
              "invalid unicode code point at line 1 column " +
                  std::to_string(good.size() + bad.size() + 4));
  }
}

TEST(JsonTextInputTest, NestingLimit) {
  // The bracket that would use up the budget of 128 is itself refused, so 127 is the deepest
  // nesting that parses.
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_json_value(ok).ok());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(error_of(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each level is 5 bytes long, so the 128th brace stands at 127 * 5 + 1 = 636. The objects are
  // never closed, which shows that the limit is reported before the end of the input is reached.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonTextInputTest, SkipIsIterativeAndLeavesTheBudget) {
  // The depth is far beyond the nesting budget, so this passes only if skipping neither recurses
  // nor takes units from it. `deep` is a named variable because the input is borrowed.
  std::string deep = std::string(100000, '[') + "{\"k\":[1,\"\\u12aB\",true]}" +
                     std::string(100000, ']') + " ,";
  JsonTextInput in(deep, JsonInputForm::bytes);
  ASSERT_TRUE(in.skip_value().ok());
  EXPECT_EQ(in.nesting_budget(), JsonTextInput::kNestingBudget);
  // The comma after the blank must still be there: the skip ends at the bracket that closes the
  // outermost array and consumes nothing that follows the value.
  EXPECT_EQ(in.peek(), ',');

  // Skipping must report the same faults at the same positions as reading. In [{"a":1] the bracket
  // at column 8 is refused because the innermost open container is an object, so the skip has to
  // remember the kind of each open bracket, not just a count.
  const ErrorCase cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"([{"a":1] )", "expected `,` or `}` at line 1 column 8"},
      {R"(["\q"])", "invalid escape at line 1 column 4"},
      {"[[[", "EOF while parsing a list at line 1 column 3"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[tru]", "expected ident at line 1 column 5"},
  };
  for (const ErrorCase& c : cases) {
    JsonTextInput skip(c.text);
    Status status = skip.skip_value();
    EXPECT_EQ(status.ok() ? "ok" : status.error(), c.message) << c.text;
  }
  // Form only: bytes that are not UTF-8 and numbers beyond a double pass.
  JsonTextInput loose("[\"\xff\",1e999]", JsonInputForm::bytes);
  EXPECT_TRUE(loose.skip_value().ok());
}

// The positions record readers rely on: a scalar of the wrong kind is consumed and named at
// its last byte; an array or object of the wrong kind is named before its bracket.
TEST(JsonTextInputTest, DataErrorPositions) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Consuming the token decides the column. The string "22" ends at column 12 and is named there;
  // for {} the last consumed byte is the colon at column 8. Blanks before a bracket are consumed
  // first, so two spaces on the second line give column 2, and a line feed alone gives column 0 of
  // that line.
  const Case cases[] = {
      {R"({"port":"22"})", "invalid type: string \"22\", expected u16 at line 1 column 12"},
      {R"({"port":-0})", "invalid type: floating point `-0.0`, expected u16 at line 1 column 10"},
      {R"({"port":22.0})", "invalid type: floating point `22.0`, expected u16 at line 1 column 12"},
      {R"({"port":{}})", "invalid type: map, expected u16 at line 1 column 8"},
      {"{\"port\":\n[]}", "invalid type: sequence, expected u16 at line 2 column 0"},
      {"{\"port\":\n  []}", "invalid type: sequence, expected u16 at line 2 column 2"},
  };
  for (const Case& c : cases) {
    JsonTextInput in(c.text);
    ASSERT_EQ(in.peek(), '{');
    in.advance();
    // This leaves the key's opening quote unread, as read_string needs it to be the next byte.
    ASSERT_TRUE(in.next_object_key(true).value());
    ASSERT_EQ(in.read_string().value(), "port");
    ASSERT_TRUE(in.read_colon().ok());
    Result<JsonToken> token = in.read_token();
    ASSERT_TRUE(token.ok()) << token.error();
    // The error is built straight after the token. Another read could invalidate the token's
    // string, and even peek() could move the position past blanks and change the column.
    EXPECT_EQ(in.error_at_last(invalid_type_message(*token, "u16")).message, c.message);
  }
}

TEST(JsonTextInputTest, RecordArrayClosingCheck) {
  // A comma alone does not decide the message; the byte after it does. With a further element the
  // position is that element's first byte, column 17 when a blank precedes the comma and 16
  // without it, while a bracket there makes it a trailing comma.
  const ErrorCase cases[] = {
      {R"(["u1","e1","d"])", "ok"},
      {R"(["u1","e1","d" ,"x"])", "trailing characters at line 1 column 17"},
      {R"(["u1","e1","d","x"])", "trailing characters at line 1 column 16"},
      {R"(["u1","e1","d",])", "trailing comma at line 1 column 16"},
      {R"(["u1","e1","d")", "EOF while parsing a list at line 1 column 14"},
  };
  for (const ErrorCase& c : cases) {
    JsonTextInput in(c.text);
    in.peek();
    in.advance();
    for (int i = 0; i < 3; ++i) {
      // The flag is true just for the first element, where no comma is expected; later calls
      // consume the comma before the next field.
      ASSERT_TRUE(in.next_array_element(i == 0).value());
      ASSERT_TRUE(in.read_string().ok());
    }
    Status status = in.close_record_array();
    EXPECT_EQ(status.ok() ? "ok" : status.error(), c.message) << c.text;
  }
}

// A password with escapes is decoded into the reader's own buffer; readers of secrets wipe it.
TEST(JsonTextInputTest, WipingTheScratchOverwritesDecodedStrings) {
  // The escapes matter: a string without them would be returned as a view into the input, which
  // wiping the scratch buffers does not touch.
  JsonTextInput in(R"("pa\"ss\u0041word\t")");
  Result<std::string_view> text = in.read_string();
  ASSERT_TRUE(text.ok()) << text.error();
  // This copies the view, not the characters, so it still points into the scratch buffer after the
  // wipe.
  const std::string_view decoded = *text;
  ASSERT_EQ(decoded, "pa\"ssAword\t");
  in.wipe_scratch();
  // Reading through the old view relies on the wipe zeroing the bytes in place, without releasing
  // or moving the buffer. All 11 decoded bytes must be zero.
  EXPECT_EQ(std::string(decoded), std::string(decoded.size(), '\0'));
}

}  // namespace
}  // namespace halvion
