/*
 * Turns one operand into calls of visit_ for files and complain_ for failures, which do not stop
 * the rest of the walk. walk decides whether the operand is handed over as it stands or descended
 * into; walkFolder then lists a folder, sorts its names and recurses depth first. Each level links
 * a Folder on its own stack frame to its parent's, and this chain is what reveals a loop.
 */
#include "FileWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace findall {
namespace {

std::string baseName(const std::string& path) {
  // Trailing slashes go first, so "src/" yields "src" and not an empty name. "/" keeps its slash
  // and yields an empty name.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool matchesAny(const std::vector<std::string>& globs, const std::string& name) {
  return std::any_of(globs.begin(), globs.end(),
                     [&](const std::string& glob) { return fnmatch(glob.c_str(), name.c_str(), 0) == 0; });
}

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;  // below the working directory, unnamed
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool passesFileGlobs(const FileFilter& filter, const std::string& name) {
  // Searching backwards makes the last match win: with --exclude=*.c then --include=a.c, a.c
  // passes and b.c does not, while b.h matches neither and passes because the first glob is an
  // exclude.
  for (auto glob = filter.files.rbegin(); glob != filter.files.rend(); ++glob)
    if (fnmatch(glob->pattern.c_str(), name.c_str(), 0) == 0) return glob->include;
  return filter.files.empty() || !filter.files.front().include;
}

// The folders above the one being walked, to see a loop of links.
struct FileWalk::Folder {
  // Inode numbers are unique only within one device, so both fields are needed to identify a
  // folder.
  dev_t device;
  ino_t inode;
  const Folder* parent;
};

FileWalk::FileWalk(const Settings& settings, std::function<void(const std::string&)> visit,
                   std::function<void(const std::string&, const std::string&)> complain)
    : settings_(settings), visit_(std::move(visit)), complain_(std::move(complain)) {}

void FileWalk::walk(const std::string& operand) {
  struct stat status {};
  if (operand.empty()) {
    if (stat(".", &status) != 0) return complain_(".", std::strerror(errno));
    return walkFolder(operand, nullptr, status.st_dev, status.st_ino);
  }
  // stat follows links, so a named link to a folder is walked with -r too. An operand that stat
  // fails on goes to visit_ like a file.
  if (operand == "-" || settings_.recursion == Settings::Recursion::none ||
      stat(operand.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    if (operand == "-" || passesFileGlobs(settings_.filter, baseName(operand))) visit_(operand);
    return;
  }
  const std::string name = baseName(operand);
  // Without this exception a glob such as "*" would exclude the starting folder "." itself.
  if (name != "." && name != ".." && matchesAny(settings_.filter.excludeDirs, name)) return;
  walkFolder(operand, nullptr, status.st_dev, status.st_ino);
}

void FileWalk::walkFolder(const std::string& path, const Folder* parent, dev_t device, ino_t inode) {
  // Only ancestors are compared: a folder reached through two sibling links is walked twice, but
  // one that contains itself stops here.
  for (const Folder* up = parent; up; up = up->parent) {
    if (up->device == device && up->inode == inode) {
      complain_(path.empty() ? "." : path, "recursive directory loop");
      return;
    }
  }
  const Folder self{device, inode, parent};
  DIR* folder = opendir(path.empty() ? "." : path.c_str());
  if (!folder) {
    complain_(path.empty() ? "." : path, std::strerror(errno));
    return;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart. It is saved
  // before closedir can change it, and the names read until then are still walked.
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int readError = errno;
  closedir(folder);
  if (readError != 0) complain_(path.empty() ? "." : path, std::strerror(readError));
  // The folder is already closed here, so deep recursion does not pile up open descriptors.
  std::sort(names.begin(), names.end());

  const bool followLinks = settings_.recursion == Settings::Recursion::followAll;
  for (const std::string& name : names) {
    const std::string child = joined(path, name);
    struct stat status {};
    if (lstat(child.c_str(), &status) != 0) {
      complain_(child, std::strerror(errno));
      continue;
    }
    if (S_ISLNK(status.st_mode)) {
      if (!followLinks) continue;
      // Overwrites the link's own status with its target's, so the type tests and the loop check
      // below see the target.
      if (stat(child.c_str(), &status) != 0) {
        complain_(child, std::strerror(errno));
        continue;
      }
    }
    if (S_ISDIR(status.st_mode)) {
      if (!matchesAny(settings_.filter.excludeDirs, name)) walkFolder(child, &self, status.st_dev, status.st_ino);
    } else if (S_ISREG(status.st_mode)) {
      if (passesFileGlobs(settings_.filter, name)) visit_(child);
    }
  }
}

}  // namespace findall
