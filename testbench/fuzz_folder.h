// The private folder the fuzz targets work in: made once per process in shared memory or
// under the temporary folder, removed when the process ends. A target enters it for one input and
// leaves it again, so the caller's current directory (where libFuzzer keeps its corpus by
// relative paths) is never changed for longer than that.
#pragma once

#include <string>
#include <string_view>

namespace testbench {

// The folder's path, made on first use.
const std::string& FuzzFolder();

// The sample talvex.dat of a new drawing, as the whole-program target starts from it.
const std::string& SampleValues();

// Writes `bytes` to `name` inside the folder (replacing what it held).
void WriteFuzzFile(const std::string& name, std::string_view bytes);
// The bytes of `name` inside the folder, and whether it exists.
bool ReadFuzzFile(const std::string& name, std::string& bytes);

// The current directory is the fuzz folder for this object's lifetime.
class InFuzzFolder {
 public:
  InFuzzFolder();
  ~InFuzzFolder();
  InFuzzFolder(const InFuzzFolder&) = delete;
  InFuzzFolder& operator=(const InFuzzFolder&) = delete;

 private:
  int previous_;
};

}  // namespace testbench
