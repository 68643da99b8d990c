// halvion-invoke: serves the program's commands over standard input and output, with the same
// dispatcher, AppState, data folder and credential store as the window. Tests and scripts
// drive the back end through it without a window. See invoke_session.h for the protocol.
#include <cstring>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "base/open_file_limit.h"
#include "program/program_commands.h"
#include "invoke_session.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: halvion-invoke < requests\n"
                 "       halvion-invoke --commands   (the command table's names, one a line)\n"
                 "Each input line: {\"id\": N, \"cmd\": \"name\", \"args\": {...}}\n"
                 "Each answer:     {\"id\": N, \"ok\": <JSON>} or {\"id\": N, \"err\": \"text\"}\n"
                 "Events:          {\"event\": \"ssh-output\", \"payload\": {...}}\n"
                 "At the end of input it waits for every answer, then exits 0.\n";
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--commands") == 0) {
    for (const halvion::CommandRow& row : halvion::program_command_table()) {
      std::cout << row.name << '\n';
    }
    return 0;
  }
  halvion::raise_open_file_limit();
  std::ios::sync_with_stdio(false);
  // std::cin is tied to std::cout: every read would flush std::cout from this thread while a
  // worker writes an answer under the line writer's lock, and the unsynchronised flush can
  // write a line twice. Only the line writer touches std::cout.
  std::cin.tie(nullptr);
  halvion::LineWriter writer(std::cout);
  halvion::LineEventSink events(writer);
  halvion::Application application(halvion::program_command_table(),
                                   std::make_unique<halvion::XdgAppPathResolver>(), events);
  halvion::InvokeSession session(application.dispatcher(), writer);
  session.run(std::cin);
  return 0;
}
