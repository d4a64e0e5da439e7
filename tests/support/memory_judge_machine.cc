/*
 * Answers file-system questions from one sorted map of normalised absolute paths to nodes; a
 * folder holds no list of its children, so membership is worked out by comparing path strings.
 * Paths pass through normal before they reach the map, which lets different spellings find the
 * same node. The private helpers expect the mutex to be held, while the public methods lock it
 * themselves. That mutex is not recursive, so a method built from other public methods must hold
 * no lock when it calls them. Refusals come back as false, nullopt, null or an empty string,
 * mostly with a reason in failure.
 */
#include "tests/support/memory_judge_machine.h"

#include <algorithm>
#include <cstring>

namespace testing_support {
namespace {

using platform::Links;
using platform::PathKind;

// The path without a trailing '/', "." parts or doubled slashes.
std::string normal(const std::string& path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(i, end - i);
    // Each kept part brings its own leading slash, so a relative path comes out absolute:
    // "a//b/./c/" gives "/a", "/a/b", then "/a/b/c". With no parts kept, the result is the root.
    if (!part.empty() && part != ".") out += "/" + part;
    i = end + 1;
  }
  return out.empty() ? "/" : out;
}

// Expects a normalised path. "/a/b" gives "/a", and "/a" gives "/" because its only slash is at 0.
// The root is its own parent, so loops that climb must stop at "/".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Strictly below: a folder is not under itself. The character after the prefix must be a slash, so
// "/tmp/ab" is not under "/tmp/a". The root is tested apart because it already ends in its slash.
bool isUnder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (folder == "/" || path[folder.size()] == '/');
}

// Owns its bytes, so the reader does not depend on the node they came from. The unnamed namespace
// keeps it apart from the StringInput in tests/support/doubles.h.
class StringInput final : public platform::InputFile {
 public:
  explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    // Once at_ reaches the size, count is 0, and further reads keep returning 0 as the end of the
    // file.
    const std::size_t count = std::min(capacity, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  std::optional<platform::FileIdentity> identity() const override { return std::nullopt; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// Holds the machine by reference, so it must not outlive it. Its calls go through the machine's
// public methods, which do the locking.
class MemoryKeptFolder final : public platform::KeptFolder {
 public:
  MemoryKeptFolder(MemoryJudgeMachine& machine, std::string path)
      : machine_(machine), path_(std::move(path)) {}
  bool makeFolder(const std::string& relative, std::string& failure) override {
    return machine_.makeFolder(path_ + "/" + relative, failure);
  }
  bool copyIn(const std::string& from, const std::string& relative, std::string& failure) override {
    // A limit of 0 copies the file whole.
    return machine_.copyRegularFile(from, path_ + "/" + relative, 0, failure);
  }

 private:
  MemoryJudgeMachine& machine_;
  const std::string path_;
};

}  // namespace

// put refuses a path whose parent is no folder, so the root must exist before anything else can be
// made, and /tmp before makeWorkFolder can succeed.
MemoryJudgeMachine::MemoryJudgeMachine() {
  nodes_["/"].folder = true;
  nodes_["/tmp"].folder = true;
}

// The pointer leads into the map: use it only while the mutex is held and before that node is
// erased.
const MemoryJudgeMachine::Node* MemoryJudgeMachine::find(const std::string& path) const {
  const auto node = nodes_.find(normal(path));
  return node == nodes_.end() ? nullptr : &node->second;
}

bool MemoryJudgeMachine::parentIsFolder(const std::string& path) const {
  const Node* parent = find(parentOf(normal(path)));
  return parent && parent->folder;
}

void MemoryJudgeMachine::eraseUnder(const std::string& folder) {
  for (auto node = nodes_.begin(); node != nodes_.end();) {
    // erase hands back the next iterator; stepping from an erased one would be undefined. The
    // folder's own node stays, and removeTree erases it separately.
    node = isUnder(node->first, folder) ? nodes_.erase(node) : std::next(node);
  }
}

// Makes new nodes only and never replaces one. The node arrives by value, so a caller may pass a
// copy of one already in the map.
bool MemoryJudgeMachine::put(const std::string& path, Node node, std::string& failure) {
  if (find(path)) {
    failure = "cannot make " + path + ": it is there already";
    return false;
  }
  if (!parentIsFolder(path)) {
    failure = "cannot make " + path + ": no folder " + parentOf(normal(path));
    return false;
  }
  nodes_[normal(path)] = std::move(node);
  return true;
}

void MemoryJudgeMachine::write(const std::string& path, const std::string& bytes, unsigned mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string at = normal(path);
  // Climbs from the nearest folder to the root: for "/a/b/c" it makes "/a/b", then "/a".
  for (std::string folder = parentOf(at); folder != "/"; folder = parentOf(folder)) {
    nodes_[folder].folder = true;
  }
  nodes_[at] = Node{false, bytes, mode};
}

std::optional<std::string> MemoryJudgeMachine::read(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  if (!node || node->folder) return std::nullopt;
  return node->bytes;
}

bool MemoryJudgeMachine::exists(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return find(path) != nullptr;
}

std::vector<std::string> MemoryJudgeMachine::entries(const std::string& folder) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string at = normal(folder);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes_) {
    // isUnder keeps the root, its own parent, out of its own listing; the parent test drops deeper
    // paths, so "/tmp/a/b" is not an entry of "/tmp". Names come out sorted, as the map is.
    if (isUnder(path, at) && parentOf(path) == at)
      names.push_back(path.substr(path.rfind('/') + 1));
  }
  return names;
}

// There are no links in the map, so the Links argument changes nothing here or in the methods that
// pass it on.
PathKind MemoryJudgeMachine::pathKind(const std::string& path, Links) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  return !node ? PathKind::missing : node->folder ? PathKind::folder : PathKind::regularFile;
}

bool MemoryJudgeMachine::isExecutableFile(const std::string& path, Links) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  // Any one execute bit is enough: 0755 & 0111 is 0111, while 0644 & 0111 is 0.
  return node && !node->folder && (node->mode & 0111) != 0;
}

bool MemoryJudgeMachine::makeFolder(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  return put(path, Node{true, "", 0755}, failure);
}

bool MemoryJudgeMachine::emptyFolder(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  if (!node || !node->folder) {
    failure = "cannot empty " + path + ": no folder";
    return false;
  }
  eraseUnder(normal(path));
  return true;
}

bool MemoryJudgeMachine::removeTree(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!find(path)) {
    failure = "cannot remove " + path + ": missing";
    return false;
  }
  eraseUnder(normal(path));
  nodes_.erase(normal(path));
  return true;
}

bool MemoryJudgeMachine::isRegularFile(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  if (node && !node->folder) return true;
  failure = path + (node ? " is a folder" : " is missing");
  return false;
}

bool MemoryJudgeMachine::copyRegularFile(const std::string& from, const std::string& to,
                                         std::uint64_t limit, std::string& failure,
                                         std::uint64_t* copiedBytes, Links) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(from);
  if (!node || node->folder) {
    failure = "cannot copy " + from + ": no regular file";
    return false;
  }
  // The copy gets mode 0644 whatever the source had, so a copied program cannot start until
  // setFileMode gives it an execute bit.
  Node copy{false, node->bytes, 0644};
  // Cutting short is not a failure: with limit 4, a 10-byte file becomes 4 bytes and copiedBytes
  // says 4.
  if (limit != 0 && copy.bytes.size() > limit) copy.bytes.resize(limit);
  if (copiedBytes) *copiedBytes = copy.bytes.size();
  return put(to, std::move(copy), failure);
}

bool MemoryJudgeMachine::copyTree(const std::string& from, const std::string& to,
                                  std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(from);
  if (!node || !node->folder) {
    failure = "cannot copy " + from + ": no folder";
    return false;
  }
  const std::string source = normal(from), target = normal(to);
  // Copies whole nodes, so modes survive, unlike in copyRegularFile. The target must not exist
  // yet, though its parent must.
  if (!put(target, *node, failure)) return false;
  // Gathered first and added afterwards, because nodes inserted during the walk could be met by it
  // when the target lies inside the source. From "/a" to "/b", "/a/x/y" keeps its tail "/x/y" and
  // becomes "/b/x/y".
  std::vector<std::pair<std::string, Node>> copies;
  for (const auto& [path, inside] : nodes_) {
    if (isUnder(path, source)) copies.emplace_back(target + path.substr(source.size()), inside);
  }
  for (auto& [path, copy] : copies) nodes_[path] = std::move(copy);
  return true;
}

bool MemoryJudgeMachine::createFile(const std::string& path, const std::string& bytes,
                                    unsigned mode, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  return put(path, Node{false, bytes, mode}, failure);
}

bool MemoryJudgeMachine::setFileMode(const std::string& path, unsigned mode, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Searches the map directly because find gives only a const node.
  const auto node = nodes_.find(normal(path));
  if (node == nodes_.end() || node->second.folder) {
    failure = "cannot set the mode of " + path + ": no regular file";
    return false;
  }
  node->second.mode = mode;
  return true;
}

std::optional<std::string> MemoryJudgeMachine::readRegularFile(const std::string& path,
                                                               std::size_t limit,
                                                               std::string& failure, Links) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  if (!node || node->folder) {
    failure = "cannot read " + path + ": no regular file";
    return std::nullopt;
  }
  // A limit beyond the size, npos included, gives the whole file; 0 gives no bytes, unlike in
  // copyRegularFile.
  return node->bytes.substr(0, limit);
}

std::optional<std::vector<std::string>> MemoryJudgeMachine::folderEntries(const std::string& path,
                                                                          std::string& failure) {
  // No lock is taken here, since pathKind and entries each take it in turn.
  if (pathKind(path, Links::notFollowed) != PathKind::folder) {
    failure = "cannot read the folder " + path + ": no folder";
    return std::nullopt;
  }
  return entries(path);
}

std::string MemoryJudgeMachine::absolutePath(const std::string& path) {
  return path.rfind('/', 0) == 0 ? path : "/" + path;
}

bool MemoryJudgeMachine::claimReportFile(const std::string& path, bool& created,
                                         std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared first, so it stays false on failure and for a file that was already there, whose bytes
  // are left alone. It turns true only when this call made the empty file.
  created = false;
  if (const Node* node = find(path)) {
    if (!node->folder) return true;
    failure = "cannot write " + path + ": it is a folder";
    return false;
  }
  created = put(path, Node{}, failure);
  return created;
}

bool MemoryJudgeMachine::writeReportFile(const std::string& path, const std::string& bytes,
                                         std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Node* node = find(path);
  if ((node && node->folder) || (!node && !parentIsFolder(path))) {
    failure = "cannot write " + path;
    return false;
  }
  // Replaces an existing file, which put would refuse, and sets its mode back to 0644.
  nodes_[normal(path)] = Node{false, bytes, 0644};
  return true;
}

bool MemoryJudgeMachine::sameFile(const std::string& a, const std::string& b) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without links, two names mean one file only if they normalise alike; a missing path is not the
  // same file even as itself.
  return normal(a) == normal(b) && find(a);
}

bool MemoryJudgeMachine::removeReportFile(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (nodes_.erase(normal(path)) == 1) return true;
  failure = "cannot remove " + path + ": missing";
  return false;
}

std::string MemoryJudgeMachine::resolvedPath(const std::string& path, std::string& failure) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (find(path)) return normal(absolutePath(path));
  failure = path + " is missing";
  return "";
}

std::string MemoryJudgeMachine::kindInWords(const std::string& path, Links links) {
  switch (pathKind(path, links)) {
    case PathKind::regularFile:
      return "a regular file";
    case PathKind::folder:
      return "a folder";
    case PathKind::missing:
      return "missing";
    // pathKind never gives this kind here.
    case PathKind::other:
      break;
  }
  return "something else";
}

std::unique_ptr<platform::InputFile> MemoryJudgeMachine::openRegularFile(const std::string& path,
                                                                         Links links,
                                                                         std::string& failure) {
  // The reader gets a snapshot: later writes to the path, or its removal, do not reach it.
  std::optional<std::string> bytes = readRegularFile(path, std::string::npos, failure, links);
  if (!bytes) return nullptr;
  return std::make_unique<StringInput>(std::move(*bytes));
}

std::unique_ptr<platform::KeptFolder> MemoryJudgeMachine::claimKeptFolder(const std::string& path,
                                                                          std::string& failure) {
  // Only the last folder is made; a missing parent makes the claim fail with the reason from
  // makeFolder.
  if (pathKind(path, Links::notFollowed) == PathKind::missing && !makeFolder(path, failure))
    return nullptr;
  if (!entries(path).empty()) {
    failure = "cannot keep the runs in " + path + ": it is not empty";
    return nullptr;
  }
  return std::make_unique<MemoryKeptFolder>(*this, normal(path));
}

bool MemoryJudgeMachine::canStart(const std::string& program) {
  return isExecutableFile(program, Links::followed);
}

std::string MemoryJudgeMachine::whyCannotStart(const std::string& program) {
  return canStart(program) ? "" : "missing, or not executable";
}

std::string MemoryJudgeMachine::startErrorText(int error) {
  return "start error " + std::to_string(error);
}

std::string MemoryJudgeMachine::ownExecutablePath() {
  return "/kit/judge/judge";
}

std::string MemoryJudgeMachine::makeWorkFolder(const std::string& prefix) {
  std::string path;
  {
    // The lock covers only the counter and must end before makeFolder locks the same mutex. Each
    // call takes a fresh number, so prefix "run" gives "/tmp/run.1" first and a following call
    // ends in ".2", even if the first folder is gone.
    std::lock_guard<std::mutex> lock(mutex_);
    path = "/tmp/" + prefix + "." + std::to_string(++workFolders_);
  }
  std::string ignored;
  return makeFolder(path, ignored) ? path : "";
}

std::uint64_t MemoryJudgeMachine::availableBytes(const std::string&) {
  // Read without the mutex, so set it before other threads use the machine. Writing files does not
  // lower it.
  return freeBytes;
}

bool MemoryJudgeMachine::standardOutputIsTerminal() {
  return terminal;
}

}  // namespace testing_support
