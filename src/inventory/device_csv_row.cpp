/*
 * Checks and converts the cells of one CSV record, looked up by normalized column name, into a
 * PreparedDeviceRow. The first problem found ends the work and becomes the error text, so the
 * order of the checks decides what the user reads. Nothing is written to the database here.
 */
#include "inventory/device_csv_row.h"

#include <string>

#include "inventory/connection_protocol.h"

namespace halvion {
namespace {

// Keeps an absent cell apart from a text: an empty id or credential becomes nullopt, not an empty
// string.
std::optional<std::string> present(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

Result<std::uint16_t> parse_csv_port_cell(std::string_view cell) {
  std::string_view digits = cell;
  // Only one plus is removed, so "++22" fails at the second one, and "+" alone leaves no digits.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  bool ok = !digits.empty();
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps the next step within 32 bits: from 65535 at most, it can
    // reach only 655359. Leading zeros keep the value at 0 and never trip the limit.
    if (value > 65535) {
      ok = false;
      break;
    }
  }
  if (!ok) return make_error("Connection port must be a number: " + std::string(cell));
  if (value == 0) return make_error("Connection port must be greater than zero.");
  return static_cast<std::uint16_t>(value);
}

Result<PreparedDeviceRow> prepare_csv_device_row(const CsvRecord& record,
                                                 const CsvHeaderIndex& index) {
  const auto field = [&](std::string_view name) { return csv_import_field(record, index, name); };
  const auto field_or = [&](std::string_view name, std::string_view fallback) {
    return std::string(csv_import_field_or_default(record, index, name, fallback));
  };

  PreparedDeviceRow row;
  row.hostname = field("hostname");
  if (row.hostname.empty()) return make_error("missing hostname.");
  row.management_ip = field("managementip");
  if (row.management_ip.empty()) return make_error("missing management IP.");

  // The protocol comes before the port because an empty port cell takes its default from the
  // normalized protocol, for example 23 for telnet.
  ASSIGN_OR_RETURN(row.connection_protocol,
                   normalize_connection_protocol(field_or("connectionprotocol", "ssh")));
  const std::string_view port = field("connectionport");
  if (port.empty()) {
    row.connection_port = default_connection_port(row.connection_protocol);
  } else {
    ASSIGN_OR_RETURN(row.connection_port, parse_csv_port_cell(port));
  }

  row.id = present(field("id"));
  row.vendor = field_or("vendor", "Unknown");
  row.model = field_or("model", "-");
  row.role = field_or("role", "-");
  row.location = field_or("location", "-");
  row.os = field_or("os", "-");
  row.uptime = field_or("uptime", "-");
  row.status = field_or("status", "online");
  row.group = field_or("group", "Imported");
  row.credential_id = present(field("credentialid"));
  // Kept as read: the pieces are split and cleaned when the device is listed.
  row.tags = field("tags");
  return row;
}

}  // namespace halvion
