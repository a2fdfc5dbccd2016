// Every file the system writes is made this way: under a fresh, unguessable
// name in the folder of its final name (created exclusively, never through a
// link, permissions from the umask), then renamed over the final name when
// complete. Nothing is ever opened for writing by a predictable name, so a
// link planted there by another user is replaced, never written through, and
// a reader sees the old file or the new one whole.
#pragma once

#include "eoc/export.h"

#include <memory>
#include <string>
#include <string_view>

#include "eoc/status.h"

namespace eoc::platform {

// The final name may be absent, a regular file, or a link to a regular file
// (the link itself is replaced). Anything else (a folder, a FIFO, a device, a
// link to one of those, a file the run reads, see GuardFromOutput) is refused
// with a message naming it.
// Any thread.
EOC_API Status CheckOutputName(const std::string& path);

// Keeps the named file (the database, the module) from ever being replaced
// by an output of this process. Process-wide; any thread.
EOC_API void GuardFromOutput(const std::string& path);

// One file being written. Not thread-safe; one owner.
class EOC_API AtomicFile {
 public:
  // An output is recorded as written by the run when committed (RunWrote);
  // a work file (a page image in the run's own folder) is not. A work file's
  // folder is one the run made for itself, readable by its user alone, so
  // nothing but the run's own files can be at its name: the name is not
  // checked, and there are no permissions to carry over. One system call
  // less or more counts there, with a file per page.
  enum Kind { kOutput, kWorkFile };
  explicit AtomicFile(Kind kind = kOutput);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // an uncommitted file is removed

  // Checks the final name and creates the temporary file beside it.
  Status Begin(const std::string& final_path);
  // Begins the file as a second name of `source` (open as `source_fd`),
  // one of the run's work files, so that its bytes are not written again;
  // Commit renames it into place as for any file. `linked` is false, with
  // nothing begun and no failure, where the folder cannot hold such a name
  // (another file system): the caller then writes the file with Begin.
  Status BeginAsLink(const std::string& final_path, const std::string& source, int source_fd,
                     bool& linked);
  // Where the final name is free, makes it a second name of `source`, one
  // of the run's work files, at once; Commit then only records it. False,
  // with nothing made, where the name is taken or the link cannot be made.
  bool LinkWhereFree(const std::string& final_path, const std::string& source);
  int fd() const;
  // Hands the descriptor to a writer that closes it itself (Qt); Commit then
  // renames without closing.
  int ReleaseFd();
  // Writes all of `bytes` (restarting after interruptions).
  Status Write(std::string_view bytes);
  // Closes the temporary file and renames it over the final name. The file
  // has the permissions (and, for root, the owner) of the regular file it
  // replaces, taken when it was begun. An output's data reaches the disk
  // (fdatasync) before the rename, and its folder (fsync) after: a data sync
  // that fails fails the commit, naming the file, and leaves the old file in
  // place. A work file is scratch and is not synced. A writer given the
  // descriptor (ReleaseFd) syncs what it writes itself. A second name of a
  // work file made while its thread puts such syncs off (the line file's
  // page copies) leaves both to that thread's one flush of them.
  Status Commit();
  // Removes the temporary file.
  void Discard();

 private:
  Status KeepWhoMayRead(int fd);
  Status FailBegin();
  // Names the temporary file beside final_ for the attempt at making it.
  void NameTemp();

  struct State;
  std::unique_ptr<State> s_;
};

// The folder that holds `path` (".", when the path names no folder).
// Any thread.
EOC_API std::string FolderOf(const std::string& path);

// Makes `folder` (a system path) when it is missing and the folder that
// would hold it is there, as mkdir does (permissions from the umask). A
// missing folder further up is refused, not made: a mistyped path would
// otherwise grow a tree of folders. Anything already at `folder` is left for
// the caller to judge. `shown` names the folder in the message, in the
// caller's encoding.
// Any thread.
EOC_API Status MakeOutputFolder(const std::string& folder, const std::string& shown);

}  // namespace eoc::platform
