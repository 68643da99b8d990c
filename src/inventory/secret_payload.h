// How a payload record travels as the blob of a stored credential: its compact JSON text,
// read back as one whole JSON document. A payload record type takes part by specializing
// SecretPayloadCodec next to its declaration:
//
//   template <>
//   struct SecretPayloadCodec<StoredCredentialSecret> {
//     // The compact JSON text; an error is the writer's text.
//     static Result<SecretString> to_json(const StoredCredentialSecret& payload);
//     // One whole document from bytes (UTF-8 checked, nothing after the value); an error is
//     // the reader's text, which must not quote a value of the payload.
//     static Result<StoredCredentialSecret> from_json(std::string_view bytes);
//   };
#pragma once

#include <concepts>
#include <string_view>

#include "base/result.h"
#include "base/secret_string.h"

namespace halvion {

template <typename Payload>
struct SecretPayloadCodec;

template <typename Payload>
concept SecretPayload = requires(const Payload& payload, std::string_view bytes) {
  { SecretPayloadCodec<Payload>::to_json(payload) } -> std::same_as<Result<SecretString>>;
  { SecretPayloadCodec<Payload>::from_json(bytes) } -> std::same_as<Result<Payload>>;
};

}  // namespace halvion
