// Fuzzes the JSON text reader and the value reader with arbitrary bytes. Beyond "no crash,
// no hang, no read out of bounds" it checks what must hold for every input:
//   - a document that reads as a value reads back from its own compact and pretty text as
//     the same value (numbers keep their kind and their exact value);
//   - skipping accepts every document the value reader accepts;
//   - every error carries the position suffix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "records/json/json_text_input.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "json fuzz: %s\n", what);
    std::abort();
  }
}

void check_error(const std::string& message) {
  require(message.find(" at line ") != std::string::npos, "error without a position");
}

void check_form(std::string_view input, halvion::JsonInputForm form) {
  using namespace halvion;
  Result<JsonValue> value = parse_json_value(input, form);

  JsonTextInput skipper(input, form);
  Status skipped = skipper.skip_value();
  if (skipped.ok()) skipped = skipper.expect_end();

  if (!value.ok()) {
    check_error(value.error());
    if (!skipped.ok()) check_error(skipped.error());
    return;
  }
  // Skipping checks form only, so it accepts at least what the value reader accepts.
  require(skipped.ok(), "skip refused a document the value reader read");

  for (const std::string& text : {write_json_compact(*value), write_json_pretty(*value)}) {
    Result<JsonValue> again = parse_json_value(text, form);
    require(again.ok(), "written text does not read back");
    require(*again == *value, "written text reads back as another value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_form(input, halvion::JsonInputForm::text);
  check_form(input, halvion::JsonInputForm::bytes);
  return 0;
}
