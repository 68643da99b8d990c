// Test support: Work Sessions of each status and two inventory devices, written straight into
// the database file, for the tests of the context form and device link commands.
#pragma once

namespace halvion::testing {

// ts-active, ts-paused, ts-done (Completed), pv-active, pv-archived (Archived with no end
// of its own), ch-active (a Change); devices d1 (r1, 10.0.0.1) and d2 (r2, 10.0.0.2).
inline constexpr char kContextLinkSeedSql[] =
    "INSERT INTO work_sessions (id, session_type, reference, customer, product, status, "
    "ended_at, archived_at) VALUES "
    "('ts-active', 'Troubleshooting', 'INC-1', 'Acme', 'Fibre', 'Active', NULL, NULL), "
    "('ts-paused', 'Troubleshooting', 'INC-2', 'Acme', 'Fibre', 'Paused', NULL, NULL), "
    "('ts-done', 'Troubleshooting', 'INC-3', 'Acme', 'Fibre', 'Completed', "
    "'2026-01-01 12:00:00', NULL), "
    "('pv-active', 'Provisioning', 'ORD-1', 'Acme', 'Fibre', 'Active', NULL, NULL), "
    "('pv-archived', 'Provisioning', 'ORD-2', 'Acme', 'Fibre', 'Archived', NULL, "
    "'2026-01-02 08:00:00'), "
    "('ch-active', 'Change', 'CHG-1', 'Acme', 'Fibre', 'Active', NULL, NULL);"
    "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, "
    "uptime, status, device_group) VALUES "
    "('d1', 'r1', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'), "
    "('d2', 'r2', '10.0.0.2', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g');";

}  // namespace halvion::testing
