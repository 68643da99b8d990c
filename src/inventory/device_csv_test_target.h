// An in-memory stand-in for the inventory's database side of a CSV import, for the tests of
// the import rules. A device is matched by its hostname; the failures a real database gives
// (a refused row, a transaction it ended by itself, a failed begin or commit) are set up by
// the test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "inventory/device_csv_import.h"

namespace halvion {

class MemoryImportTarget : public DeviceCsvImportTarget {
 public:
  Status begin() override {
    began = true;
    if (!begin_error.empty()) return make_error(begin_error);
    open = true;
    return ok_status();
  }

  Result<bool> import_row(const PreparedDeviceRow& row) override {
    ++attempts;
    if (const auto failure = refused_hostnames.find(row.hostname); failure != refused_hostnames.end()) {
      if (ends_transaction_on_refusal) open = false;
      return make_error(failure->second);
    }
    for (PreparedDeviceRow& existing : rows) {
      if (existing.hostname == row.hostname) {
        existing = row;
        return false;
      }
    }
    rows.push_back(row);
    return true;
  }

  bool in_transaction() override { return open; }

  Status commit() override {
    if (!commit_error.empty()) return make_error(commit_error);
    committed = true;
    open = false;
    return ok_status();
  }

  // Set up by the test.
  std::map<std::string, std::string> refused_hostnames;  // hostname -> the database's text
  bool ends_transaction_on_refusal = false;
  std::string begin_error;
  std::string commit_error;

  // What happened.
  std::vector<PreparedDeviceRow> rows;
  int attempts = 0;
  bool began = false;
  bool open = false;
  bool committed = false;
};

}  // namespace halvion
