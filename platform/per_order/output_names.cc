#include "platform/per_order/output_names.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/per_order.h"
#include "platform/per_order/plan.h"

namespace eoc::platform {
namespace {

namespace fs = std::filesystem;

struct Named {
  std::string what;  // how the user gave it: "--file", "--trace-sql", "la base de datos"
  std::string path;
  bool copies = false;  // stands for every page copy: path, three or more digits, ".wmf"
  bool folder = false;  // a folder put in place whole: stands for everything in it
};

fs::path Resolved(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path) : p;
}

// An output replaces the entry at its name (a link there is replaced, not
// followed): two outputs collide when they are one entry, or two names of one
// regular file.
fs::path EntryOf(const std::string& path) {
  const fs::path p(path);
  return Resolved(p.has_parent_path() ? p.parent_path().string() : ".") / p.filename();
}
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && S_ISREG(sa.st_mode) &&
      S_ISREG(sb.st_mode))
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return EntryOf(a) == EntryOf(b);
}

// True when `file` (resolved) is one of the page copies of `base` (resolved).
bool IsCopyOf(const fs::path& f, const fs::path& b) {
  if (f.parent_path() != b.parent_path()) return false;
  const std::string name = f.filename().string(), stem = b.filename().string();
  if (name.size() < stem.size() + 7 || name.compare(0, stem.size(), stem) != 0) return false;
  if (name.compare(name.size() - 4, 4, ".wmf") != 0) return false;
  for (std::size_t i = stem.size(); i < name.size() - 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// True when `file` (resolved) is `folder` or lies anywhere inside it.
bool IsIn(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

// A file the run reads, looked up once: a per-order run checks thousands
// of names against it.
struct Input {
  Named named;
  fs::path resolved;
  std::optional<struct stat> st;  // of the file a name leads to, links followed
};

Input LookedInput(Named n) {
  Input in{std::move(n), {}, std::nullopt};
  in.resolved = Resolved(in.named.path);
  struct stat st;
  if (::stat(in.named.path.c_str(), &st) == 0) in.st = st;
  return in;
}

// An output, looked up once for all the inputs.
struct Output {
  fs::path resolved;              // its name, links followed
  fs::path entry;                 // the entry it replaces (folders)
  std::optional<struct stat> st;  // of the file its name leads to, links followed
};

// Folders already resolved, by their names as given.
using ResolvedFolders = std::unordered_map<std::string, fs::path>;

// `path` resolved, its folder looked up once for all the names in it: a
// per-order run checks thousands of names in one folder. A name that is
// itself a link (or "." or "..") is resolved whole.
fs::path ResolvedInFolder(const std::string& path, ResolvedFolders& folders) {
  const fs::path p(path);
  struct stat st;
  if (!p.has_parent_path() || p.filename().empty() || p.filename() == "." || p.filename() == ".." ||
      (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
    return Resolved(path);
  auto [it, added] = folders.try_emplace(p.parent_path().string());
  if (added) it->second = Resolved(it->first);
  return it->second / p.filename();
}

Output LookedOutput(const Named& out, ResolvedFolders& folders) {
  Output o;
  if (out.folder) {
    o.entry = EntryOf(out.path);
    return o;
  }
  o.resolved = ResolvedInFolder(out.path, folders);
  struct stat st;
  if (!out.copies && ::stat(out.path.c_str(), &st) == 0) o.st = st;
  return o;
}

// Whether writing `out` would replace the input: an input is the file a
// name leads to, links followed; an output replaces the entry at its name.
bool Replaces(const Named& out, const Output& o, const Input& in) {
  if (out.copies) return IsCopyOf(in.resolved, o.resolved);
  if (out.folder) return IsIn(in.resolved, o.entry);
  if (in.st && o.st) return o.st->st_dev == in.st->st_dev && o.st->st_ino == in.st->st_ino;
  return o.resolved == in.resolved;
}

bool Overlap(const Named& a, const Named& b) {
  if (a.copies && b.copies) return Resolved(a.path) == Resolved(b.path);
  if (a.copies) return IsCopyOf(Resolved(b.path), Resolved(a.path));
  if (b.copies) return IsCopyOf(Resolved(a.path), Resolved(b.path));
  return SameEntry(a.path, b.path);
}

std::string Shown(const Named& n) {
  if (n.copies) return n.path + "NNN.wmf";
  return n.folder ? n.path + "/" : n.path;
}

Status CheckFolderName(const Named& n) {
  return CheckDocumentFolder(n.path, "no se escribe nada").Prefixed(n.what + ": ");
}

std::vector<Input> InputsOf(const std::string& db_url, const std::string& module_file) {
  std::vector<Input> inputs;
  constexpr std::string_view kSqlite = "sqlite:";
  if (db_url.rfind(kSqlite, 0) == 0) {
    const std::string db = db_url.substr(kSqlite.size());
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      inputs.push_back(LookedInput({"la base de datos", db + suffix}));
    }
  }
  inputs.push_back(LookedInput({"el módulo", module_file}));
  return inputs;
}

// Every output against every input, and against the outputs of other
// options; the outputs of one option are told apart by the caller.
Status Check(const std::vector<Input>& inputs, const std::vector<Named>& outputs) {
  // Where each run of outputs of one option ends: those are told apart by
  // the caller, and a per-order run gives thousands.
  std::vector<std::size_t> run_end(outputs.size());
  for (std::size_t k = outputs.size(); k-- > 0;) {
    run_end[k] =
        k + 1 < outputs.size() && outputs[k + 1].what == outputs[k].what ? run_end[k + 1] : k + 1;
  }
  ResolvedFolders folders;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Named& out = outputs[i];
    if (out.folder) {
      if (Status s = CheckFolderName(out); !s.ok()) return s;
    } else if (!out.copies) {
      if (Status s = CheckOutputName(out.path); !s.ok()) return s.Prefixed(out.what + ": ");
    }
    const Output looked = LookedOutput(out, folders);
    for (const Input& in : inputs) {
      if (Replaces(out, looked, in))
        return Status::InvalidInput(out.what + ": " + Shown(out) + " es " + in.named.what + " (" +
                                    in.named.path + "); no se escribe nada");
    }
    for (std::size_t j = i + 1; j < outputs.size();) {
      if (outputs[j].what == out.what) {
        j = run_end[j];
        continue;
      }
      if (Overlap(out, outputs[j]))
        return Status::InvalidInput(outputs[j].what + ": " + Shown(outputs[j]) +
                                    " es también la salida de " + out.what +
                                    "; no se escribe nada");
      ++j;
    }
  }
  for (const Input& in : inputs) GuardFromOutput(in.named.path);
  return Status::Ok();
}

}  // namespace

// A folder put in place replaces a folder, or a link (not followed), at
// its name. A folder there is replaced whole only when it holds nothing but
// an index and page copies, as an earlier run leaves it: other files are
// not the run's to remove. Anything else at the name is refused as at a
// file's name.
Status CheckDocumentFolder(const std::string& path, const std::string& instead) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return Status::Ok();
  if (!S_ISDIR(st.st_mode)) {
    return Status::InvalidInput(path + " ya existe y no es una carpeta; " + instead);
  }
  const fs::path base = fs::path(path) / kPerOrderPageBase;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) {
    const fs::path& p = e.path();
    if (e.is_symlink(ec) || !e.is_regular_file(ec) ||
        (p.filename() != base.filename().string() + ".wsy" && !IsCopyOf(p, base))) {
      return Status::InvalidInput("la carpeta " + path + " tiene " + p.filename().string() +
                                  ", que no es de un documento; se reemplazaría entera, " +
                                  instead);
    }
  }
  if (ec) return Status::IoError("no se puede leer la carpeta " + path);
  return Status::Ok();
}

}  // namespace eoc::platform

namespace eoc {

Status CheckRunOutputs(const RunOutputs& r) {
  using platform::Named;
  std::vector<Named> outputs;
  const std::string base = platform::SystemPath(r.file_base);
  if (!base.empty() && r.destination == "Disco") outputs.push_back({"--file", base});
  if (!base.empty() && r.destination == "MetaFile") {
    outputs.push_back({"--file", base + ".wsy"});
    outputs.push_back({"--file", base, true});
  }
  if (!r.trace_file.empty()) outputs.push_back({"--trace-sql", r.trace_file});
  if (!r.reads_file.empty()) outputs.push_back({"--trace-reads", r.reads_file});
  if (!r.wire_file.empty()) outputs.push_back({"--trace-wire", r.wire_file});
  return platform::Check(platform::InputsOf(r.db_url, r.module_file), outputs);
}

}  // namespace eoc

namespace eoc::platform {

Status CheckPerOrderNames(const std::string& db_url, const std::string& module_file,
                          const PerOrderNames& names) {
  // The plan gives every document a name of its own, never a manifest's.
  constexpr const char* kWhat = "--per-order";
  std::vector<Named> outputs;
  for (const std::string& stem : names.stems) {
    const std::string path = names.dir + "/" + stem;
    // The longest name of a document (its print file, or its first page
    // copy) must be one the system opens; the folder's name alone may be.
    const std::string longest =
        names.metafile ? stem + "/" + kPerOrderPageBase + "001.wmf" : stem + ".pdf";
    if (const std::size_t length = names.dir.size() + 1 + longest.size(); length > PATH_MAX - 1) {
      return Status::InvalidInput(std::string(kWhat) + ": la ruta de " + longest +
                                  " en la carpeta tendría " + std::to_string(length) +
                                  " bytes, el máximo es " + std::to_string(PATH_MAX - 1) +
                                  "; no se escribe nada");
    }
    if (!names.metafile) {
      outputs.push_back({kWhat, path + ".pdf"});
      continue;
    }
    outputs.push_back({kWhat, path, false, true});
    outputs.push_back({kWhat, path + "/" + kPerOrderPageBase + ".wsy"});
    outputs.push_back({kWhat, path + "/" + kPerOrderPageBase, true});
  }
  for (const char* manifest : {kManifestJson, kManifestCsv})
    outputs.push_back({kWhat, names.dir + "/" + manifest});
  return Check(InputsOf(db_url, module_file), outputs);
}

}  // namespace eoc::platform
