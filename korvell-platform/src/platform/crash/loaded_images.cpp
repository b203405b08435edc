#include "platform/crash/loaded_images.hpp"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace korvell::platform::crash {
namespace {

constexpr std::uint32_t kGnuBuildIdNote = 3;  // NT_GNU_BUILD_ID

std::vector<std::uint8_t> build_id_of(const dl_phdr_info* info) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr);
    const auto* end = at + header.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const std::uint8_t* name = at + sizeof note;
      const std::uint8_t* desc = name + ((note.n_namesz + 3) & ~3u);
      const std::uint8_t* next = desc + ((note.n_descsz + 3) & ~3u);
      if (next > end) break;
      if (note.n_type == kGnuBuildIdNote && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        return std::vector<std::uint8_t>(desc, desc + note.n_descsz);
      }
      at = next;
    }
  }
  return {};
}

// The loader names the main program "": take its path from the kernel.
std::string main_program_path() {
  std::array<char, 4096> buffer{};
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

int visit(dl_phdr_info* info, size_t, void* out) {
  auto& images = *static_cast<std::vector<LoadedImage>*>(out);
  bool main_program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  LoadedImage image;
  image.build_id = build_id_of(info);
  if (image.build_id.empty()) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
      image.text_file_address = header.p_vaddr;
      image.text_address = info->dlpi_addr + header.p_vaddr;
      image.text_size = header.p_memsz;
      break;
    }
  }
  if (image.text_size == 0) return 0;
  image.path = main_program ? main_program_path() : (info->dlpi_name != nullptr ? info->dlpi_name : "");
  images.push_back(std::move(image));
  return 0;
}

}  // namespace

std::vector<LoadedImage> loaded_images() {
  std::vector<LoadedImage> images;
  dl_iterate_phdr(visit, &images);
  return images;
}

std::vector<std::uint64_t> capture_return_addresses(std::size_t max_frames) {
  std::vector<void*> frames(max_frames);
  int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  std::vector<std::uint64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(reinterpret_cast<std::uint64_t>(frames[i]));
  return out;
}

}  // namespace korvell::platform::crash
