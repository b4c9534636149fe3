#include "monkey_scratch.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/test_support.h"

namespace mivona::monkey {
namespace {

namespace fs = std::filesystem;

// True when bytes decode as code page 932 from start to end.
bool DecodesAsCp932(const std::string& bytes, std::string* where) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *where = "iconv has no CP932";
    return false;
  }
  std::string in = bytes;
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  std::vector<char> out(in.size() * 2 + 16);
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const bool ok =
      iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) *where = "byte " + std::to_string(in.size() - inLeft);
  return ok;
}

}  // namespace

bool ScratchFolder::Prepare(const std::string& work, const std::string& readme, std::string* why) {
  if (work.empty()) {
    std::string pattern = (fs::temp_directory_path() / "mivona-monkey-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      *why = "cannot make a work folder";
      return false;
    }
    work_ = pattern;
  } else {
    work_ = fs::absolute(work);
    fs::create_directories(work_);
  }
  scratch_ = work_ / "scratch";
  logs_ = work_ / "log";
  fs::create_directories(scratch_ / "sub");
  fs::create_directories(logs_);
  fs::create_directories(work_ / "run");
  fs::permissions(work_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(readme, scratch_ / "Readme.txt", fs::copy_options::overwrite_existing);
  // Histories to pick from (田中, 鈴木 | 山田 | 見積 ...), and memo files to
  // open: Japanese, bytes that are not code page 932, bare LF line ends.
  testing::WriteBytes(
      scratch_ / "Mivona.dat",
      "\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\n\x8e\x52\x93\x63\r\n,\r\n\x8c\xa9\x90\xcf\r\n,\r\n"
      "\x93\x64\x98\x62\r\n,\r\n,\r\n\x82\xa8\x8a\xe8\x82\xa2\r\n,\r\n03-1234-5678\r\n");
  seeded_[scratch_ / "伝言.txt"] = "\x93\x63\x92\x86\x82\xa9\x82\xe7\r\n\x93\x64\x98\x62\r\n";
  seeded_[scratch_ / "broken.txt"] = "ok\r\n\x82\r\n\xff\xfe\x80\xa0\r\n";
  seeded_[scratch_ / "lf.txt"] = "one\ntwo\rthree";
  seeded_[scratch_ / "sub" / "old.txt"] = "\x8c\xc3\x82\xa2\r\n";
  seeded_[scratch_ / "Readme.txt"] = testing::ReadBytes(scratch_ / "Readme.txt");
  // A name in code page 932 bytes, as files copied from Windows have.
  seeded_[scratch_ / "\x93\x63\x92\x86.txt"] = "\x93\x63\x92\x86\r\n";
  for (const auto& [path, bytes] : seeded_) testing::WriteBytes(path, bytes);
  // Entries of the file list that are no plain files: a FIFO, which would
  // block a reader that opened it, and a link to nothing.
  fs::remove(scratch_ / "pipe.txt");
  fs::remove(scratch_ / "gone.txt");
  if (::mkfifo((scratch_ / "pipe.txt").c_str(), 0644) != 0) {
    *why = "cannot make a FIFO";
    return false;
  }
  fs::create_symlink(scratch_ / "nothing-here", scratch_ / "gone.txt");
  return true;
}

fs::path ScratchFolder::LogOf(int start) const { return logs_ / ("start-" + std::to_string(start) + ".log"); }

bool ScratchFolder::Check(std::string* fault) {
  const fs::path history = scratch_ / "Mivona.dat";
  if (!fs::exists(history)) {
    *fault = "no Mivona.dat after a normal end";
    return false;
  }
  const std::string bytes = testing::ReadBytes(history);
  std::string where;
  if (!DecodesAsCp932(bytes, &where)) {
    *fault = "Mivona.dat does not decode as code page 932 at " + where;
    return false;
  }
  // Seven sections: six separator lines at least (an entry that is
  // exactly "," is written as one more).
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    *fault = "Mivona.dat does not end with CR LF";
    return false;
  }
  int separators = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", from);
    if (bytes.compare(from, end - from, ",") == 0) ++separators;
    from = end + 2;
  }
  if (separators < 6) {
    *fault = "Mivona.dat reads back as " + std::to_string(separators + 1) + " sections, not seven";
    return false;
  }
  for (auto entry = fs::recursive_directory_iterator(scratch_); entry != fs::recursive_directory_iterator();
       ++entry) {
    // Hidden files and folders are the program's own (its saves' temporary
    // files, the state folder with its recovery journals), not memos.
    if (entry->path().filename().string()[0] == '.') {
      entry.disable_recursion_pending();
      continue;
    }
    if (!entry->is_regular_file() || entry->path() == history) continue;
    const std::string memo = testing::ReadBytes(entry->path());
    const std::string name = entry->path().lexically_relative(scratch_).string();
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      *fault = "a memo file was saved under a name with a control character: \"" + name + "\"";
      return false;
    }
    auto seeded = seeded_.find(entry->path());
    if (seeded != seeded_.end() && seeded->second == memo) continue;
    ++filesChecked_;
    if (!DecodesAsCp932(memo, &where)) {
      *fault = "the memo file " + entry->path().string() + " does not decode as code page 932 at " + where;
      return false;
    }
  }
  return true;
}

}  // namespace mivona::monkey
