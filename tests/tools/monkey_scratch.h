#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace mivona::monkey {

// The driver's work folder: the scratch folder the program runs in, the only
// place it may write, seeded with histories and memo files to open, and the
// logs of its starts. After each normal end of the program, its files are
// checked.
class ScratchFolder {
 public:
  // Makes the folder work, or a new one in the temporary folder when work
  // is empty, with the help text readme beside the seeded files.
  bool Prepare(const std::string& work, const std::string& readme, std::string* why);
  // True when Mivona.dat holds its seven sections in code page 932 and
  // every memo file the program wrote decodes as code page 932 under a name
  // without control characters; otherwise false, with the fault.
  bool Check(std::string* fault);

  const std::filesystem::path& work() const { return work_; }
  const std::filesystem::path& scratch() const { return scratch_; }
  std::filesystem::path LogOf(int start) const;
  long filesChecked() const { return filesChecked_; }

 private:
  std::filesystem::path work_, scratch_, logs_;
  std::map<std::filesystem::path, std::string> seeded_;
  long filesChecked_ = 0;
};

}  // namespace mivona::monkey
