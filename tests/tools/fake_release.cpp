// A stand-in for another release of pomki in update tests: a real executable
// of this system that answers --version with "pomki " and the version a test
// wrote into its bytes after the marker (see support/fake_release.hpp).
#include <cstdio>
#include <cstring>
#include <string>

// The marker, then a field of 32 bytes for the version, NUL-padded.
extern "C" __attribute__((used)) const char pomki_fake_version[] = "@@POMKI-FAKE-VERSION@@0.0.0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    // Read through a volatile pointer, so the bytes on disk are what prints.
    const volatile char* field = pomki_fake_version + 22;
    std::string version;
    for (int i = 0; i < 32 && field[i]; ++i) version += field[i];
    std::printf("pomki %s\n", version.c_str());
  }
  return 0;
}
