/*
 * Gathers the files a run reads and the files it will write, then compares each output with the
 * inputs and with the outputs of other options. The first clash is returned as an error before
 * anything is written. Existing files are compared by device and inode, others by resolved path.
 * When all names pass, the inputs are registered with GuardFromOutput.
 */
#include "app/output_names.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

struct Named {
  std::string what;  // how the user gave it: "--file", "--trace-sql", "la base de datos"
  std::string path;
  bool copies = false;  // stands for every page copy: path, three or more digits, ".wmf"
};

// An output often does not exist yet, and weakly_canonical accepts that: it resolves the part that
// exists and appends the rest. On an error the path is used as given.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path) : p;
}

// An input is the file a name leads to, links followed.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode see through symbolic and hard links, which a comparison of names would miss
  // for hard links. If either file is absent, the resolved paths decide.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return Resolved(a) == Resolved(b);
}

// An output replaces the entry at its name (a link there is replaced, not
// followed): two outputs collide when they are one entry, or two names of one
// regular file.
fs::path EntryOf(const std::string& path) {
  const fs::path p(path);
  // Only the folder is resolved, and the last name is kept, so a link there stays itself. A bare
  // "a.pdf" has no parent and is taken from the current folder.
  return Resolved(p.has_parent_path() ? p.parent_path().string() : ".") / p.filename();
}
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // lstat does not follow a link at the name itself, so two links to one file are not taken for
  // one entry.
  if (::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
      S_ISREG(sb.st_mode))
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return EntryOf(a) == EntryOf(b);
}

// True when `file` is one of the page copies of `base`.
bool IsCopyOf(const std::string& file, const std::string& base) {
  const fs::path f = Resolved(file), b = Resolved(base);
  if (f.parent_path() != b.parent_path()) return false;
  const std::string name = f.filename().string(), stem = b.filename().string();
  // Seven is three digits plus ".wmf". For base "oc", "oc001.wmf" has 9 characters and passes,
  // while "oc01.wmf" has 8 and does not.
  if (name.size() < stem.size() + 7 || name.compare(0, stem.size(), stem) != 0) return false;
  if (name.compare(name.size() - 4, 4, ".wmf") != 0) return false;
  for (std::size_t i = stem.size(); i < name.size() - 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Two sets of page copies clash when their bases are the same path; a set and a single file, when
// the file fits the set's pattern. For two single files the rule depends on whether both are
// written.
bool Overlap(const Named& a, const Named& b, bool both_outputs) {
  if (a.copies && b.copies) return Resolved(a.path) == Resolved(b.path);
  if (a.copies) return IsCopyOf(b.path, a.path);
  if (b.copies) return IsCopyOf(a.path, b.path);
  return both_outputs ? SameEntry(a.path, b.path) : SameFile(a.path, b.path);
}

std::string Shown(const Named& n) { return n.copies ? n.path + "NNN.wmf" : n.path; }

}  // namespace

platform::Status CheckOutputNames(const PrintRequest& r, const std::string& module_file) {
  std::vector<Named> inputs, outputs;
  constexpr std::string_view kSqlite = "sqlite:";
  if (r.db_url.rfind(kSqlite, 0) == 0) {
    const std::string db = r.db_url.substr(kSqlite.size());
    // SQLite keeps its journal, write-ahead log and shared memory beside the database under these
    // suffixes; overwriting one could damage the data.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      inputs.push_back({"la base de datos", db + suffix});
    }
  }
  inputs.push_back({"el módulo", module_file});

  const platform::DeviceAnswer& d = r.answers.device;
  const std::string base = platform::SystemPath(d.file_base);
  if (!base.empty() && d.destination == "Disco") outputs.push_back({"--file", base});
  // A metafile run writes an index and numbered page images, so one --file gives two entries.
  if (!base.empty() && d.destination == "MetaFile") {
    outputs.push_back({"--file", base + ".wsy"});
    outputs.push_back({"--file", base, true});
  }
  if (!r.trace_file.empty()) outputs.push_back({"--trace-sql", r.trace_file});
  if (!r.reads_file.empty()) outputs.push_back({"--trace-reads", r.reads_file});

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Named& out = outputs[i];
    // The base of the page copies is a pattern and not a file to be written, so it has no name of
    // its own to check.
    if (!out.copies) {
      if (platform::Status s = platform::CheckOutputName(out.path); !s.ok())
        return s.Prefixed(out.what + ": ");
    }
    for (const Named& in : inputs) {
      if (Overlap(out, in, false))
        return platform::Status::InvalidInput(out.what + ": " + Shown(out) + " es " + in.what +
                                              " (" + in.path + "); no se escribe nada");
    }
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      // Starting at i + 1 takes each pair once. Entries with the same `what` come from one option
      // and are not compared.
      if (outputs[j].what != out.what && Overlap(out, outputs[j], true))
        return platform::Status::InvalidInput(outputs[j].what + ": " + Shown(outputs[j]) +
                                              " es también la salida de " + out.what +
                                              "; no se escribe nada");
    }
  }
  for (const Named& in : inputs) platform::GuardFromOutput(in.path);
  return platform::Status::Ok();
}

}  // namespace eoc::app
