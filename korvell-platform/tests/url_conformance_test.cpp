// Runs the browser conformance cases for URL parsing. Cases that cannot pass
// are listed with a reason in data/url/expected_failures.txt; the test fails
// both for an unlisted failure and for a listed case that now passes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/url/url.hpp"

namespace korvell::platform::url {
namespace {

using CaseKey = std::pair<std::string, std::optional<std::string>>;  // input, base
using json::Value;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string describe(const CaseKey& key) {
  return "input " + json::quote(key.first) + " base " + (key.second ? json::quote(*key.second) : "null");
}

// The case's input and base; a null base is nullopt.
CaseKey key_of(const Value& c) {
  const Value* base = c.get("base");
  return {c.get("input")->as_string(), base->is_null() ? std::nullopt : std::optional(base->as_string())};
}

bool flag(const Value& c, std::string_view name) {
  const Value* v = c.get(name);
  return v != nullptr && v->is_bool() && v->as_bool();
}

// One JSON object per line: {"input": ..., "base": ... or null, "reason": ...};
// blank lines and lines starting with '#' are ignored.
std::map<CaseKey, std::string> load_expected_failures() {
  std::map<CaseKey, std::string> listed;
  std::istringstream lines(read_file(KORVELL_TEST_DATA_DIR "/url/expected_failures.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto entry = json::parse(line);
    if (!entry || !entry->get("input") || !entry->get("base") || !entry->get("reason")) {
      ADD_FAILURE() << "bad expected-failure line: " << line;
      continue;
    }
    listed[key_of(*entry)] = entry->get("reason")->as_string();
  }
  return listed;
}

// The mismatches of one case, empty when it passes.
std::vector<std::string> check_case(const Value& c) {
  std::vector<std::string> problems;
  const CaseKey key = key_of(c);
  const bool should_fail = flag(c, "failure");
  std::optional<Url> base;
  if (key.second) {
    auto parsed_base = parse(*key.second);
    if (!parsed_base) {
      if (!should_fail) problems.push_back("base did not parse");
      return problems;
    }
    base = std::move(*parsed_base);
  }
  auto url = parse(key.first, base ? &*base : nullptr);
  if (should_fail) {
    if (url) problems.push_back("parsed as " + url->href() + " but should fail");
    return problems;
  }
  if (!url) {
    problems.push_back("failed (" + url.error().message + ") but should give " + c.get("href")->as_string());
    return problems;
  }
  const std::pair<const char*, std::string> actual[] = {
      {"href", url->href()},         {"origin", url->origin()},     {"protocol", url->protocol()},
      {"username", url->username()}, {"password", url->password()}, {"host", url->host()},
      {"hostname", url->hostname()}, {"port", url->port()},         {"pathname", url->pathname()},
      {"search", url->search()},     {"hash", url->hash()},
  };
  for (const auto& [name, value] : actual) {
    const Value* expected = c.get(name);
    if (expected == nullptr) continue;
    if (value != expected->as_string()) {
      problems.push_back(std::string(name) + " is " + json::quote(value) + ", expected " +
                         json::quote(expected->as_string()));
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
  const std::string text = read_file(KORVELL_TEST_DATA_DIR "/url/urltestdata.json");
  ASSERT_FALSE(text.empty()) << "conformance data missing";
  const auto cases = json::parse(text);
  ASSERT_TRUE(cases.has_value()) << cases.error().to_string();
  ASSERT_TRUE(cases->is_array());
  auto listed = load_expected_failures();
  std::set<CaseKey> seen_listed;
  int checked = 0;
  for (const Value& c : cases->as_array()) {
    if (!c.is_object()) continue;  // comment strings
    ++checked;
    const CaseKey key = key_of(c);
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
