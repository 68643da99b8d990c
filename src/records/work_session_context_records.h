// The two context forms of a Work Session. Every field is a required text; the readers do not
// look at the status words, which the commands normalize.
#pragma once

#include <string>

namespace halvion {

struct TroubleshootingContextRecord {
  std::string work_session_id;       // workSessionId
  std::string ticket;
  std::string problem;
  std::string impact;
  std::string next_step;             // nextStep
  std::string investigation_status;  // investigationStatus
  std::string updated_at;            // updatedAt

  bool operator==(const TroubleshootingContextRecord&) const = default;
};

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

}  // namespace halvion
