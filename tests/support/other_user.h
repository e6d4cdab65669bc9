// Another local user for tests of what one user can do to another's files and instance.
//
// Made with useradd when the tests run as root and removed again with userdel when the object
// goes; otherwise the test skips, saying why (only root can make a user or act as one).
#pragma once

#include <sys/types.h>

#include <string>

class OtherUser {
 public:
  OtherUser();
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // Empty when the user exists; else why there is none (the reason a test gives for skipping).
  const std::string& unavailable() const { return why_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  // Runs command (through /bin/sh) as this user, with no supplementary groups; its exit status.
  int run(const std::string& command) const;
  // Gives path to this user (lchown, so a link itself).
  bool own(const std::string& path) const;

 private:
  std::string name_, why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};
