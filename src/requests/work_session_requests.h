// The requests of the Work Session create dialog (argument `request` of work_session_create)
// and of a Work Session search (argument `request` of work_session_search). The readers test
// kinds only: the handlers trim, judge the type and status names and bound the limit.
//
// Every field of the search filter is optional, so the empty object is the empty filter, but
// its array form still needs all four elements (null for none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"

namespace halvion {

struct WorkSessionCreateRequest {
  std::string session_type;  // sessionType
  std::string reference;
  std::string customer;
  std::string circuit_service;  // circuitService
  std::string product;
  std::string objective;
  std::string engineer;

  bool operator==(const WorkSessionCreateRequest&) const = default;
};

constexpr auto describe_record(const WorkSessionCreateRequest*) {
  using R = WorkSessionCreateRequest;
  return record_table<R>(
      "WorkSessionCreateRequest", required_field("sessionType", &R::session_type),
      required_field("reference", &R::reference), required_field("customer", &R::customer),
      required_field("circuitService", &R::circuit_service), required_field("product", &R::product),
      required_field("objective", &R::objective), required_field("engineer", &R::engineer));
}

struct WorkSessionListRequest {
  std::optional<std::string> query;
  std::optional<std::string> status;
  std::optional<std::string> session_type;  // sessionType
  std::optional<std::int64_t> limit;        // any i64, negative included: the handler bounds it

  bool operator==(const WorkSessionListRequest&) const = default;
};

constexpr auto describe_record(const WorkSessionListRequest*) {
  using R = WorkSessionListRequest;
  return record_table<R>("WorkSessionListRequest", optional_field("query", &R::query),
                         optional_field("status", &R::status),
                         optional_field("sessionType", &R::session_type),
                         optional_field("limit", &R::limit));
}

}  // namespace halvion
