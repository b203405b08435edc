// Runs the browser conformance cases for URL parsing. Cases that cannot pass
// are listed with a reason in data/url/expected_failures.txt; the test fails
// both for an unlisted failure and for a listed case that now passes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "url/url.hpp"

namespace korvell::platform::url {
namespace {

using CaseKey = std::pair<std::string, std::optional<std::string>>;  // input, base

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string describe(const CaseKey& key) {
  nlohmann::json j = {{"input", key.first}, {"base", key.second ? nlohmann::json(*key.second) : nullptr}};
  return j.dump();
}

// One JSON object per line: {"input": ..., "base": ... or null, "reason": ...};
// blank lines and lines starting with '#' are ignored.
std::map<CaseKey, std::string> load_expected_failures() {
  std::map<CaseKey, std::string> listed;
  std::istringstream lines(read_file(KORVELL_TEST_DATA_DIR "/url/expected_failures.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto entry = nlohmann::json::parse(line);
    CaseKey key{entry.at("input").get<std::string>(), std::nullopt};
    if (!entry.at("base").is_null()) key.second = entry.at("base").get<std::string>();
    listed[key] = entry.at("reason").get<std::string>();
  }
  return listed;
}

// The mismatches of one case, empty when it passes.
std::vector<std::string> check_case(const nlohmann::json& c) {
  std::vector<std::string> problems;
  std::optional<Url> base;
  if (!c.at("base").is_null()) {
    auto parsed_base = parse(c.at("base").get<std::string>());
    if (!parsed_base) {
      if (!c.value("failure", false)) problems.push_back("base did not parse");
      return problems;
    }
    base = std::move(*parsed_base);
  }
  auto url = parse(c.at("input").get<std::string>(), base ? &*base : nullptr);
  if (c.value("failure", false)) {
    if (url) problems.push_back("parsed as " + url->href() + " but should fail");
    return problems;
  }
  if (!url) {
    problems.push_back("failed (" + url.error().message + ") but should give " + c.at("href").get<std::string>());
    return problems;
  }
  const std::pair<const char*, std::string> actual[] = {
      {"href", url->href()},         {"origin", url->origin()}, {"protocol", url->protocol()},
      {"username", url->username()}, {"password", url->password()}, {"host", url->host()},
      {"hostname", url->hostname()}, {"port", url->port()},     {"pathname", url->pathname()},
      {"search", url->search()},     {"hash", url->hash()},
  };
  for (const auto& [name, value] : actual) {
    if (!c.contains(name)) continue;
    const std::string expected = c.at(name).get<std::string>();
    if (value != expected) {
      problems.push_back(std::string(name) + " is " + nlohmann::json(value).dump() + ", expected " +
                         nlohmann::json(expected).dump());
    }
  }
  // What the serialiser writes must read back as the same URL.
  auto again = parse(url->href());
  if (!again) {
    problems.push_back("href does not parse again");
  } else if (again->href() != url->href()) {
    problems.push_back("href reads back as " + again->href());
  }
  return problems;
}

TEST(UrlConformance, EveryCaseMatchesUnlessListed) {
  const std::string text = read_file(KORVELL_SHARED_DIR "/testdata/url/urltestdata.json");
  ASSERT_FALSE(text.empty()) << "conformance data missing";
  const auto cases = nlohmann::json::parse(text);
  auto listed = load_expected_failures();
  std::set<CaseKey> seen_listed;
  int checked = 0;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comment strings
    ++checked;
    CaseKey key{c.at("input").get<std::string>(), std::nullopt};
    if (!c.at("base").is_null()) key.second = c.at("base").get<std::string>();
    std::vector<std::string> problems = check_case(c);
    auto entry = listed.find(key);
    if (entry != listed.end()) {
      seen_listed.insert(key);
      if (problems.empty()) ADD_FAILURE() << "listed as failing but passes now: " << describe(key);
      continue;
    }
    for (const auto& problem : problems) ADD_FAILURE() << describe(key) << ": " << problem;
  }
  for (const auto& [key, reason] : listed) {
    if (!seen_listed.contains(key)) ADD_FAILURE() << "listed case not in the data: " << describe(key);
  }
  EXPECT_GT(checked, 800);
}

}  // namespace
}  // namespace korvell::platform::url
