// The two context forms of a Work Session. Every field is a required text; the readers do not
// look at the status words, which the commands normalize.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// An aggregate that callers may fill by position, so moving a member silently moves their values.
// A default record holds empty texts, which the readers also accept; null is refused, as a plain
// string has no way to hold it.
struct TroubleshootingContextRecord {
  std::string work_session_id;       // workSessionId
  std::string ticket;
  std::string problem;
  std::string impact;
  std::string next_step;             // nextStep
  std::string investigation_status;  // investigationStatus
  std::string updated_at;            // updatedAt

  // Compares member by member, so a member added later takes part in the round-trip tests by
  // itself.
  bool operator==(const TroubleshootingContextRecord&) const = default;
};

// The unnamed pointer serves only to pick the overload for this type and is never read.
constexpr auto describe_record(const TroubleshootingContextRecord*) {
  using R = TroubleshootingContextRecord;
  // The order is part of the format: written text, the array form and the indexes from match_field
  // follow it. ticket, for example, is element 1.
  return record_table<R>("TroubleshootingContextRecord",
                         required_field("workSessionId", &R::work_session_id),
                         required_field("ticket", &R::ticket),
                         required_field("problem", &R::problem),
                         required_field("impact", &R::impact),
                         required_field("nextStep", &R::next_step),
                         required_field("investigationStatus", &R::investigation_status),
                         required_field("updatedAt", &R::updated_at));
}

// Ten texts, filled by position in places like the record above; there are no optional members.
struct ProvisioningContextRecord {
  std::string work_session_id;      // workSessionId
  std::string customer;
  std::string circuit_identifier;   // circuitIdentifier
  std::string order_reference;      // orderReference
  std::string product;
  std::string bandwidth;
  std::string endpoints;
  std::string next_step;            // nextStep
  std::string provisioning_status;  // provisioningStatus
  std::string updated_at;           // updatedAt

  bool operator==(const ProvisioningContextRecord&) const = default;
};

// Keep the keys as spelled, since they are matched exactly. The array form needs ten elements, and
// provisioningStatus has index 8.
constexpr auto describe_record(const ProvisioningContextRecord*) {
  using R = ProvisioningContextRecord;
  return record_table<R>("ProvisioningContextRecord",
                         required_field("workSessionId", &R::work_session_id),
                         required_field("customer", &R::customer),
                         required_field("circuitIdentifier", &R::circuit_identifier),
                         required_field("orderReference", &R::order_reference),
                         required_field("product", &R::product),
                         required_field("bandwidth", &R::bandwidth),
                         required_field("endpoints", &R::endpoints),
                         required_field("nextStep", &R::next_step),
                         required_field("provisioningStatus", &R::provisioning_status),
                         required_field("updatedAt", &R::updated_at));
}

}  // namespace halvion
