// Regenerates declarations/method-contract-history.json from the provider
// declarations and the built-in provider's inputs, keeping every earlier
// version. Usage: korvell-method-contract-history <declarations folder>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "connectors/contract_history/method_contract_history.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvell-method-contract-history <declarations folder>\n";
    return 2;
  }
  const fs::path folder = argv[1];
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / "providers")) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<korvell::connectors::MethodContract> contracts;
  for (const fs::path& file : files) {
    auto declared = korvell::connectors::declared_method_contracts(read_file(file));
    if (!declared) {
      std::cerr << file.string() << ": " << declared.error() << "\n";
      return 1;
    }
    contracts.insert(contracts.end(), declared->begin(), declared->end());
  }
  auto builtin = korvell::connectors::builtin_method_contracts(read_file(folder / "builtin-korvell-inputs.json"));
  if (!builtin) {
    std::cerr << "builtin-korvell-inputs.json: " << builtin.error() << "\n";
    return 1;
  }
  contracts.insert(contracts.end(), builtin->begin(), builtin->end());

  const fs::path history = folder / "method-contract-history.json";
  const std::string previous = fs::exists(history) ? read_file(history) : std::string();
  auto regenerated = korvell::connectors::regenerate_method_contract_history(previous, contracts);
  if (!regenerated) {
    std::cerr << history.string() << ": " << regenerated.error() << "\n";
    return 1;
  }
  std::ofstream(history, std::ios::binary) << *regenerated;
  return 0;
}
