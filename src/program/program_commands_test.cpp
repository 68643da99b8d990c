// The program's table as a whole: every subsystem's rows together, each name once.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "program/program_commands.h"

namespace halvion {
namespace {

TEST(ProgramCommandTable, NamesAreUniqueAndWithinTheKnownLengths) {
  std::set<std::string> names;
  for (const CommandRow& row : program_command_table()) {
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    EXPECT_GE(row.name.size(), 9u) << row.name;
    EXPECT_LE(row.name.size(), 39u) << row.name;
    EXPECT_EQ(row.kind == CommandKind::synchronous, static_cast<bool>(row.run_sync)) << row.name;
    EXPECT_EQ(row.kind == CommandKind::asynchronous, static_cast<bool>(row.run_async)) << row.name;
  }
  EXPECT_TRUE(names.count("echo_from_backend"));
}

}  // namespace
}  // namespace halvion
