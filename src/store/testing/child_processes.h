// Test support: runs a piece of test code in child processes of its own, for what one process
// cannot show: several programs on one database file at once, or a user that may not write a
// file the test (often root) could write anyway. The code answers a text, which the test
// compares; it must not use gtest's assertions, which a child cannot report.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace halvion::testing {

enum class ChildUser { same, unprivileged };

namespace detail {

// Drops root to the user and group "nobody" (65534); any other user is left as it is, as it
// already lacks root's way past file modes.
inline bool drop_root() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

inline void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace detail

// Forks `count` children that wait until all exist and then run `body` at the same moment;
// answers each child's text in order ("child failed: ..." when it could not run or ended
// abnormally).
inline std::vector<std::string> run_in_child_processes(int count, ChildUser user,
                                                       const std::function<std::string()>& body) {
  int start[2];
  if (::pipe(start) != 0) return {"child failed: pipe"};
  std::vector<int> results;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    int result[2];
    if (::pipe(result) != 0) break;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      ::close(result[0]);
      char ignored;
      (void)::read(start[0], &ignored, 1);  // returns once the parent closes its end
      std::string text;
      if (user == ChildUser::unprivileged && !detail::drop_root()) {
        text = "child failed: cannot drop root";
      } else {
        try {
          text = body();
        } catch (const std::exception& e) {
          text = std::string("child failed: ") + e.what();
        }
      }
      detail::write_all(result[1], text);
      ::_exit(0);
    }
    ::close(result[1]);
    if (child < 0) {
      ::close(result[0]);
      break;
    }
    results.push_back(result[0]);
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // every child starts now
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::string text = detail::read_all(results[i]);
    ::close(results[i]);
    int status = 0;
    ::waitpid(children[i], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text = "child failed: abnormal end";
    texts.push_back(std::move(text));
  }
  while (static_cast<int>(texts.size()) < count) texts.push_back("child failed: fork");
  return texts;
}

}  // namespace halvion::testing
