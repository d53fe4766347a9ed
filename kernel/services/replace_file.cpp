// Temporary file, sync, then rename: the one way files that must never be
// left half-written are written (see replace_file.h).
#include "kernel/services/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kernel/services/output.h"

namespace vorlo {

namespace {

// Links followed before the name is taken as a loop.
constexpr int max_link_hops = 40;

string folder_of(const string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name with every symbolic link on it followed; a link's relative target
// is taken from the link's folder. Empty when the links go round in a loop.
string followed_links(const char* file_name) {
  string path = file_name;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat about;
    if (lstat(path.c_str(), &about) != 0 || !S_ISLNK(about.st_mode)) return path;
    string target(static_cast<std::size_t>(about.st_size > 0 ? about.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target[0] == '/' ? target : folder_of(path) + "/" + target;
  }
  return {};
}

// The permissions of the file being replaced, or those a new file gets.
mode_t permissions_for(const struct stat* replaced) {
  if (replaced != nullptr) return replaced->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool open_temporary(replacement& output, const char* mode, const struct stat* replaced) {
  string pattern = output.destination + ".tmp.XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  output.temporary = pattern;
  output.file = fchmod(fd, permissions_for(replaced)) == 0 ? fdopen(fd, mode) : nullptr;
  if (output.file == nullptr) {
    close(fd);
    std::remove(output.temporary.c_str());
    output.temporary.clear();
    return false;
  }
  return true;
}

// A FIFO without a reader would block the open for ever: it is opened
// without waiting, and the writes then wait as usual.
bool open_straight_through(replacement& output, const char* mode) {
  const int fd = open(output.destination.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (output.file = fdopen(fd, mode)) == nullptr) {
    close(fd);
    return false;
  }
  return true;
}

// A file system that cannot sync a file (EINVAL) keeps no promise to break.
bool synced(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

// The rename is durable only once the folder that holds the name is synced;
// a folder that cannot be opened or synced leaves the rename as it is.
void sync_folder(const string& path) {
  const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  static_cast<void>(fsync(fd));
  close(fd);
}

}  // namespace

bool begin_replacement(const char* path, const char* mode, replacement& output) {
  output = replacement{};
  output.destination = followed_links(path);
  if (output.destination.empty()) {
    signal_error(msg_error, "\"%s\" is a symbolic link that leads round in a loop.", path);
    return false;
  }
  struct stat about;
  if (stat(output.destination.c_str(), &about) != 0) {
    return errno == ENOENT && open_temporary(output, mode, nullptr);
  }
  if (S_ISREG(about.st_mode)) return open_temporary(output, mode, &about);
  if (S_ISFIFO(about.st_mode) || S_ISCHR(about.st_mode)) return open_straight_through(output, mode);
  signal_error(msg_error,
               "\"%s\" is neither a plain file nor a FIFO or character device; it is never "
               "replaced.",
               path);
  return false;
}

void abandon_replacement(replacement& output) {
  std::fclose(output.file);
  output.file = nullptr;
  if (!output.temporary.empty()) std::remove(output.temporary.c_str());
}

bool finish_replacement(replacement& output) {
  bool written = std::fflush(output.file) == 0 && std::ferror(output.file) == 0;
  if (!output.temporary.empty()) written = written && synced(fileno(output.file));
  written = std::fclose(output.file) == 0 && written;
  output.file = nullptr;
  if (output.temporary.empty()) return written;
  if (!written || std::rename(output.temporary.c_str(), output.destination.c_str()) != 0) {
    std::remove(output.temporary.c_str());
    return false;
  }
  sync_folder(output.destination);
  return true;
}

}  // namespace vorlo
