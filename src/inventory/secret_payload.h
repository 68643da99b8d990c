// How a payload record travels as the blob of a stored credential: its compact JSON text,
// read back as one whole JSON document from bytes (UTF-8 checked, nothing after the value).
//
// Every record declared for the record engine (records/engine/record.h) takes part as it is.
// Another type takes part by specializing SecretPayloadCodec:
//
//   template <>
//   struct SecretPayloadCodec<Note> {
//     static Result<SecretString> to_json(const Note& payload);  // error: the writer's text
//     static Result<Note> from_json(std::string_view bytes);     // error: the reader's text
//   };
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "base/secret_string.h"
#include "records/engine/record.h"
#include "records/json/json_text_input.h"

namespace halvion {

template <typename Payload>
struct SecretPayloadCodec;

template <typename Payload>
concept SecretPayload = requires(const Payload& payload, std::string_view bytes) {
  { SecretPayloadCodec<Payload>::to_json(payload) } -> std::same_as<Result<SecretString>>;
  { SecretPayloadCodec<Payload>::from_json(bytes) } -> std::same_as<Result<Payload>>;
};

// The JSON reader's message without the values it quotes ("invalid type: string \"...\"",
// "integer `...`", "floating point `...`" lose the part in quotes), so that a stored password
// of the wrong type never reaches an error text. Keys ("missing field `password`") stay.
std::string redact_json_reader_values(std::string_view message);

// Room for the JSON of any login or token we keep, so that writing it never moves the text to
// a bigger buffer and leaves a copy of the password in the old one.
inline constexpr std::size_t kSecretPayloadBufferSize = 16 * 1024;

template <DescribedRecord Record>
struct SecretPayloadCodec<Record> {
  static Result<SecretString> to_json(const Record& payload) {
    std::string out;
    out.reserve(kSecretPayloadBufferSize);
    append_record_compact(out, payload);
    return SecretString(std::move(out));
  }
  static Result<Record> from_json(std::string_view bytes) {
    JsonTextInput in(bytes, JsonInputForm::bytes);
    Result<Record> payload = read_record_from_text<Record>(in);
    Status end = payload.ok() ? in.expect_end() : ok_status();
    // A password with escapes in it was decoded into the reader's buffer.
    in.wipe_scratch();
    if (!payload.ok()) return make_error(redact_json_reader_values(payload.error()));
    if (!end.ok()) return make_error(redact_json_reader_values(end.error()));
    return payload;
  }
};

}  // namespace halvion
