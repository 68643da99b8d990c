// The program's application as a benchmark drives it: the whole command table over a given
// data folder, with events dropped, so that a command runs through the real dispatcher as
// the page would call it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.h"
#include "program/program_commands.h"

namespace halvion::bench {

class FixedDataDir final : public AppPathResolver {
 public:
  explicit FixedDataDir(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Result<std::filesystem::path> app_data_dir() const override { return dir_; }

 private:
  std::filesystem::path dir_;
};

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

inline std::unique_ptr<Application> make_program_application(
    const std::filesystem::path& data_dir) {
  static NoEvents events;
  return std::make_unique<Application>(program_command_table(),
                                       std::make_unique<FixedDataDir>(data_dir), events);
}

}  // namespace halvion::bench
