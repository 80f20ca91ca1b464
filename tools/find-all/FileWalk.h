// The files a search visits: the operands as named, and with -r or -R the
// files below each folder, in the order of their names. Symbolic links met
// below a folder are followed only with -R; devices, pipes and sockets met
// there are skipped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "CommandLine.h"

namespace findall {

// Whether `name` (a base name) passes the --include and --exclude globs:
// the last glob that matches decides; when none does, the file is searched
// unless the first glob is an --include.
bool passesFileGlobs(const FileFilter& filter, const std::string& name);

class FileWalk {
 public:
  // `visit(path)` for every file to search; `complain(path, reason)` for a
  // folder that cannot be read, or a loop of folders.
  FileWalk(const Settings& settings, std::function<void(const std::string&)> visit,
           std::function<void(const std::string&, const std::string&)> complain);

  // One operand: "-" is standard input; a folder is walked with -r or -R,
  // and handed to `visit` otherwise (whose open then says what it is); ""
  // walks the working directory, whose files are named without "./".
  void walk(const std::string& operand);

 private:
  struct Folder;
  void walkFolder(const std::string& path, const Folder* parent, dev_t device, ino_t inode);

  const Settings& settings_;
  std::function<void(const std::string&)> visit_;
  std::function<void(const std::string&, const std::string&)> complain_;
};

}  // namespace findall
