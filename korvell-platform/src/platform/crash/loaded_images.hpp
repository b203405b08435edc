// The program images (the executable and its shared objects) loaded in this
// process, each with its ELF build id and the place of its executable
// segment, so that return addresses can be symbolicated elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvell::platform::crash {

struct LoadedImage {
  std::string path;                     // the loader's name; for the main program its /proc/self/exe target
  std::vector<std::uint8_t> build_id;   // NT_GNU_BUILD_ID note; images without one are not listed
  std::uint64_t text_address = 0;       // executable segment in memory (load bias + file address)
  std::uint64_t text_file_address = 0;  // the same segment's address as stated in the file
  std::uint64_t text_size = 0;          // bytes of that segment in memory
};

// In the loader's order; walks are serialised by the loader's own lock.
std::vector<LoadedImage> loaded_images();

// Up to `max_frames` return addresses of the calling thread, innermost first.
std::vector<std::uint64_t> capture_return_addresses(std::size_t max_frames);

}  // namespace korvell::platform::crash
