// A stand-in for a new build of the program in the update tests: started by
// the hand-over script, it leaves its version in "started-version" beside
// itself and ends.
#include <fstream>
#include <string>

int main(int /*argc*/, char** argv) {
  std::string self = argv[0];
  const std::size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  std::ofstream(folder + "/started-version") << QV_FAKE_BUILD_VERSION << "\n";
  return 0;
}
