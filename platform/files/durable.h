// Bringing a written file to the disk before a name points at it, and the
// name itself after: a committed output survives a crash or a power cut
// whole, or the old file stays. Only outputs are synced; the page images of
// a run's private page folder are scratch and never are.
//
// Page copies, one a page and each a second name of a page image, put their
// syncs off instead: the thread keeps the folders they went into, and one
// flush makes them all durable at once, one syncfs(2) for each file system
// (it writes the page images' data, which the copies share) and one fsync(2)
// for each folder (their names). The line file flushes before a file it
// creates (the export's index, which names the copies) takes its name, and
// the run flushes at its end: no copy is told to be there before the flush
// succeeded.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eoc/status.h"

namespace eoc::platform {

// Writes the data of the open file `fd` (what `path` names, in messages) to
// the disk: fdatasync(2). A failure names the file and says the data did not
// reach the disk.
Status SyncData(int fd, const std::string& path);

// Writes `folder`'s names to the disk after a file was renamed or linked
// into it: fsync(2) of the folder.
Status SyncFolder(const std::string& folder);

// Sets one of the calling thread's flags for as long as it lives, and puts
// back what the flag held before, so that the guards below nest.
class ThreadFlagGuard {
 public:
  ThreadFlagGuard(const ThreadFlagGuard&) = delete;
  ThreadFlagGuard& operator=(const ThreadFlagGuard&) = delete;

 protected:
  explicit ThreadFlagGuard(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~ThreadFlagGuard() { flag_ = before_; }

 private:
  bool& flag_;
  bool before_;
};

// While one lives on a thread, the outputs the thread makes as second names
// of work files (AtomicFile::LinkWhereFree, BeginAsLink) leave their syncs
// to the thread's FlushDeferredSyncs. Outputs written byte by byte sync at
// their commit as always.
class DeferredLinkSyncs : ThreadFlagGuard {
 public:
  DeferredLinkSyncs();
};

// Whether the calling thread's links put their syncs off now.
bool LinkSyncsDeferred();

// Puts off the syncs of the output just named `path` (the file `dev`,
// `ino`): its folder joins the calling thread's put-off syncs, opened now so
// that a failed writeback from here on is told at the flush even if
// something else syncs the file system meanwhile. The output counts as
// written by the run (RunWrote) once the flush has succeeded.
Status DeferSyncsOf(const std::string& path, unsigned long dev, unsigned long ino);

// Does the calling thread's put-off syncs, then records their outputs as
// the run's, unless `record` is false (the thread is ending, and no run
// reads its record). A failure names the folder and says what did not reach
// the disk, and records nothing. Nothing is put off afterwards, whatever the
// outcome: a failure is told once, and never taken for a success by a later
// flush.
Status FlushDeferredSyncs(bool record = true);

// While one lives on a thread (a per-order worker, whose documents the
// parent makes durable at once before its manifest names them:
// SyncFoldersOnce), its syncs (SyncData, SyncFolder, the put-off syncs of
// page copies) are left to the caller: FlushDeferredSyncs records the copies
// without syncing. Where a document replaces an earlier one, the worker
// syncs the new one first (SyncFoldersOnce), so that a crash never loses
// both.
class SyncsLeftToCaller : ThreadFlagGuard {
 public:
  SyncsLeftToCaller();
};

// The data of the file at `path` reaches the disk now, whatever the
// calling thread leaves to its caller.
Status SyncFileNow(const std::string& path);

// Makes what is in `folder` durable at once: one syncfs(2) of its file
// system (the data of every file in it), then an fsync of each of
// `subfolders` (paths in it) and of `folder` itself (their names). A
// failure names the folder.
Status SyncFoldersOnce(const std::string& folder, const std::vector<std::string>& subfolders);

}  // namespace eoc::platform
