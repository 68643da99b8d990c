// The record engine: a record is declared once, as data, and every JSON form comes from that
// one declaration: compact text, pretty text, the value tree, and reading from text, from
// bytes and from a value, in object and array form, with the exact messages.
//
// Declaring a record (a struct plus its field table, beside each other in the record's header):
//
//   struct CloudUserRecord {
//     std::string id;
//     std::string email;
//     std::string display_name;
//   };
//
//   constexpr auto describe_record(const CloudUserRecord*) {
//     using R = CloudUserRecord;
//     return record_table<R>("CloudUserRecord",                 // the name in messages
//         required_field("id", &R::id),                          // fields in declaration order
//         required_field("email", &R::email),
//         defaulted_field("displayName", &R::display_name).with_alias("display_name"));
//   }
//
// Input classes: required_field; optional_field (std::optional members: null or a left-out
// key give none, the array form still needs the element); defaulted_field(key, member) with
// the member type's empty value, or defaulted_field(key, member, default) with a stated one
// (a left-out key or a short array give the default; null is refused unless the member is a
// std::optional). .with_alias(key) adds a second key accepted on input. .with_check(fn) adds
// a test of the value beyond its kind (Status fn(const Member&)), whose error becomes the
// reading error on both roads.
//
// Kinds follow from the member types (field_kind.h): std::string (std::string_view in records
// that are only written), bool, std::int64_t,
// std::uint16_t / uint32_t / uint64_t, double, std::optional<X>, std::vector<X>, another
// described record, JsonValue.
//
// Code and tests call the generic operations below. A named entry point, one line over one of
// them, exists only where code outside tests calls it by that name:
//
//   Result<CloudAuthorizationCreateResponse> parse_cloud_authorization_create_response_json(
//       std::string_view body) {
//     return parse_record_text<CloudAuthorizationCreateResponse>(body);
//   }
//
//   writing   append_record_compact(out, r)   append_record_pretty(out, r)
//             record_to_compact_json(r)        record_to_pretty_json(r)   record_to_value(r)
//   text      read_record_from_text<R>(in)     in place, at a JsonTextInput (text or bytes)
//             parse_record_text<R>(text)       whole document, then only blanks
//             parse_record_bytes<R>(bytes)     the same, strings checked for UTF-8
//   value     read_record_from_json_value<R>(v)        object or array, else "invalid type"
//             read_record_from_owned_json_value<R>(v)  the same, texts moved out of v
//             read_record_from_object<R>(o)   read_record_from_array<R>(a)
//   any kind  read_kind_from_text<T>(in), parse_record_text<T>(text),
//             read_kind_from_json_value<T>(v): T may be a list of records, an optional, ...
//
// Every writer and reader works on lists of records too (T = std::vector<R>). Text messages
// end in " at line {line} column {column}"; value messages have no position.
#pragma once

#include "records/engine/field_kind.h"
#include "records/engine/record_table.h"
#include "records/engine/record_text_reader.h"
#include "records/engine/record_value_reader.h"
#include "records/engine/record_writer.h"
#include "records/engine/text_field_readers.h"
