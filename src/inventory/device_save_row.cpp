/*
 * Validates and normalizes one save request without touching the database. The required texts are
 * checked first, then protocol and port, and the descriptive fields are filled last, so the first
 * failing check decides the error returned.
 */
#include "inventory/device_save_row.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/text_defaults.h"
#include "base/unicode_text.h"
#include "inventory/connection_protocol.h"
#include "inventory/device_tags.h"

namespace halvion {
namespace {

// Blank text becomes none rather than an empty string: " r1 " gives "r1", while "  " gives none.
// The trimmed view points into the argument, so the result is copied out of it.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view kept = trim_unicode_whitespace(*text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

}  // namespace

Result<PreparedDeviceRow> prepare_device_save_row(const InventoryDeviceSaveRequest& device) {
  PreparedDeviceRow row;
  row.hostname = std::string(trim_unicode_whitespace(device.hostname));
  row.management_ip = std::string(trim_unicode_whitespace(device.management_ip));
  if (row.hostname.empty()) return make_error("Device hostname is required.");
  if (row.management_ip.empty()) return make_error("Device management IP is required.");
  row.id = trimmed_or_none(device.id);
  row.credential_id = trimmed_or_none(device.credential_id);
  // Must come before the port is settled, because the default port depends on the normalized
  // protocol.
  ASSIGN_OR_RETURN(row.connection_protocol,
                   normalize_connection_protocol(device.connection_protocol));
  // An absent port does not equal zero here, so only an explicit 0 is refused.
  if (device.connection_port == std::uint16_t{0}) {
    return make_error("Connection port must be greater than zero.");
  }
  row.connection_port =
      device.connection_port.value_or(default_connection_port(row.connection_protocol));
  row.vendor = trimmed_or_default(device.vendor, "Unknown");
  row.model = trimmed_or_default(device.model, "-");
  row.role = trimmed_or_default(device.role, "-");
  row.location = trimmed_or_default(device.location, "-");
  row.os = trimmed_or_default(device.os, "-");
  row.uptime = trimmed_or_default(device.uptime, "-");
  row.status = trimmed_or_default(device.status, "online");
  row.group = trimmed_or_default(device.group, "Manual");
  row.tags = join_device_tags(device.tags);
  return row;
}

}  // namespace halvion
