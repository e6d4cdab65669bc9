/*
 * Creates a throwaway account through useradd, runs shell commands under it in forked children,
 * hands files over to it, and deletes it on destruction. The constructor leaves either a name with
 * its ids or an empty name with a reason, and the destructor and own() go by that empty name.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

OtherUser::OtherUser() {
  if (geteuid() != 0) {
    why_ = "needs root to make another user (running as uid " + std::to_string(geteuid()) + ")";
    return;
  }
  // The process id keeps the names of test programs running at the same time apart.
  name_ = "tvk" + std::to_string(getpid());
  // Tests that run at once may find the user database locked for a moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const std::string add = "useradd --no-create-home --user-group --shell /usr/sbin/nologin " +
                            name_ + " >/dev/null 2>&1";
    if (std::system(add.c_str()) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const passwd* pw = getpwnam(name_.c_str());
  if (!pw) {
    why_ = "useradd could not make the user " + name_;
    name_.clear();
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
}

OtherUser::~OtherUser() {
  if (name_.empty()) return;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str()) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int OtherUser::run(const std::string& command) const {
  const pid_t pid = fork();
  if (pid == 0) {
    // Groups and gid must change before setuid, which gives up the root rights they need. Status
    // 126 means the switch failed, 127 that the shell did not start.
    if (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool OtherUser::own(const std::string& path) const {
  return !name_.empty() && lchown(path.c_str(), uid_, gid_) == 0;
}
