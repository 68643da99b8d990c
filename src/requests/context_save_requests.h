// The two context forms a Work Session can carry, as the page sends them to be saved
// (argument `request` of troubleshooting_context_save and provisioning_context_save). Every
// field is a required text; an empty text is a value like any other. The stored records have
// an `updatedAt` field more: a request has none, so that member is passed over like any key
// the record does not have. The commands judge the status names and the Work Session.
#pragma once

#include <string>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"

namespace halvion {

struct TroubleshootingContextSaveRequest {
  std::string work_session_id;  // workSessionId
  std::string ticket;
  std::string problem;
  std::string impact;
  std::string next_step;             // nextStep
  std::string investigation_status;  // investigationStatus

  bool operator==(const TroubleshootingContextSaveRequest&) const = default;
};

constexpr auto describe_record(const TroubleshootingContextSaveRequest*) {
  using R = TroubleshootingContextSaveRequest;
  return record_table<R>(
      "TroubleshootingContextSaveRequest", required_field("workSessionId", &R::work_session_id),
      required_field("ticket", &R::ticket), required_field("problem", &R::problem),
      required_field("impact", &R::impact), required_field("nextStep", &R::next_step),
      required_field("investigationStatus", &R::investigation_status));
}

struct ProvisioningContextSaveRequest {
  std::string work_session_id;  // workSessionId
  std::string customer;
  std::string circuit_identifier;  // circuitIdentifier
  std::string order_reference;     // orderReference
  std::string product;
  std::string bandwidth;
  std::string endpoints;
  std::string next_step;            // nextStep
  std::string provisioning_status;  // provisioningStatus

  bool operator==(const ProvisioningContextSaveRequest&) const = default;
};

constexpr auto describe_record(const ProvisioningContextSaveRequest*) {
  using R = ProvisioningContextSaveRequest;
  return record_table<R>(
      "ProvisioningContextSaveRequest", required_field("workSessionId", &R::work_session_id),
      required_field("customer", &R::customer),
      required_field("circuitIdentifier", &R::circuit_identifier),
      required_field("orderReference", &R::order_reference), required_field("product", &R::product),
      required_field("bandwidth", &R::bandwidth), required_field("endpoints", &R::endpoints),
      required_field("nextStep", &R::next_step),
      required_field("provisioningStatus", &R::provisioning_status));
}

}  // namespace halvion
