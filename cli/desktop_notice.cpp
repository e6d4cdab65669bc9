// Desktop programs (notify-send, xdg-open) run with their arguments as they are (no shell), their
// output thrown away.
#include "cli/desktop_notice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

// Spawns a child process, blocks until it ends and reduces its exit to a bool; a notification is
// one such call.
extern char** environ;

bool RunDesktopProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers aim into args' own strings, so args must not change before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which then starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit status and counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NotifyDesktop(const std::string& summary, const std::string& body) {
  // After "--", a summary such as "-5" is not taken for an option.
  return RunDesktopProgram({"notify-send", "--app-name=Tavelko", "--icon=org.tavelko.Tavelko", "--",
                            summary, body});
}
