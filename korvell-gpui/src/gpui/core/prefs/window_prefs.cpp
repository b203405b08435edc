#include "gpui/core/prefs/window_prefs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "gpui/core/prefs/time_zones.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"
#include "platform/unicode/text_length.hpp"
#include "platform/unicode/trim.hpp"
#include "platform/unicode/utf8.hpp"

namespace korvell::gpui {

namespace json = platform::json;

namespace {

constexpr std::string_view kTableTabPrefix = "table:";
constexpr std::string_view kPageTabPrefix = "superior:";
constexpr std::array<std::string_view, 5> kLinkColorNames{"cyan", "sea", "ocean", "green", "yellow"};

std::optional<double> finite_number(const json::Value* v) {
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const double d = v->as_number().as_f64();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::uint64_t> freeze_count(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  const std::string& text = v.as_number().text();
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto count = v.as_number().as_u64();
  if (!count || *count == 0) return std::nullopt;
  return count;
}

std::optional<ShellTab> tab_from_key(std::string_view key) {
  if (key.starts_with(kTableTabPrefix)) {
    std::string_view id = key.substr(kTableTabPrefix.size());
    if (id.empty()) return std::nullopt;
    return TableTab{std::string(id)};
  }
  if (key.starts_with(kPageTabPrefix)) {
    if (auto page = page_from_key_name(key.substr(kPageTabPrefix.size()))) return PageTab{*page};
  }
  return std::nullopt;
}

std::string tab_key(const ShellTab& tab) {
  if (const auto* table = std::get_if<TableTab>(&tab)) return std::string(kTableTabPrefix) + table->table_id;
  return std::string(kPageTabPrefix) + std::string(page_key_name(std::get<PageTab>(tab).page));
}

WorkspaceTabs decode_workspace(const json::Object& object) {
  WorkspaceTabs tabs;
  if (const auto* order = object.find("tabOrder"); order != nullptr && order->is_array()) {
    for (const auto& key : order->as_array()) {
      if (!key.is_string()) continue;
      if (auto tab = tab_from_key(key.as_string())) tabs.tab_order.push_back(std::move(*tab));
    }
  }
  if (const auto* active = object.find("activeTableId"); active != nullptr && active->is_string()) {
    tabs.active_table_id = active->as_string();
  }
  if (const auto* agents = object.find("agentTabOrder"); agents != nullptr && agents->is_array()) {
    for (const auto& id : agents->as_array()) {
      if (id.is_string() && !id.as_string().empty()) tabs.agent_tab_order.push_back(id.as_string());
    }
  }
  return tabs;
}

json::Value float_value(double v) {
  auto number = json::Number::from_double(v);
  return number ? json::Value(*number) : json::Value(nullptr);
}

std::mutex& writer_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string normalize_full_name(std::string_view name) {
  std::string_view cut = platform::unicode::truncate_chars(platform::unicode::trim(name), kFullNameChars);
  return std::string(platform::unicode::trim_end(cut));
}

WindowPrefs decode_window_prefs(std::string_view text) {
  WindowPrefs prefs;
  auto doc = json::parse(text);
  if (!doc || !doc->is_object()) return prefs;
  const json::Object& root = doc->as_object();

  if (const auto* v = root.find("appearance"); v != nullptr && v->is_string()) {
    if (v->as_string() == "dark") prefs.appearance = Appearance::Dark;
    if (v->as_string() == "light") prefs.appearance = Appearance::Light;
  }
  if (auto zoom = finite_number(root.find("uiZoom"))) {
    const double tenths = std::round(*zoom * 10.0);
    prefs.ui_zoom = static_cast<std::uint8_t>(std::clamp(tenths, double(kZoomMin), double(kZoomMax)));
  }
  if (auto width = finite_number(root.find("agentPanelWidth"))) {
    prefs.agent_panel_width = static_cast<float>(std::round(*width));
  }
  if (const auto* v = root.find("linkColor"); v != nullptr && v->is_string()) {
    for (std::size_t i = 1; i < kLinkColorNames.size(); ++i) {
      if (v->as_string() == kLinkColorNames[i]) prefs.link_color = static_cast<LinkColor>(i);
    }
  }
  if (const auto* v = root.find("agentSkipEscalationConfirm"); v != nullptr && v->is_bool()) {
    prefs.skip_escalation_confirm = v->as_bool();
  }
  if (const auto* v = root.find("fullName"); v != nullptr && v->is_string()) {
    prefs.full_name = normalize_full_name(v->as_string());
  }
  if (const auto* v = root.find("timezone"); v != nullptr && v->is_string()) {
    prefs.time_zone = supported_time_zone(v->as_string());
  }
  if (const auto* v = root.find("tableFreeze"); v != nullptr && v->is_object()) {
    for (const auto& [table_id, count] : v->as_object()) {
      if (auto n = freeze_count(count)) prefs.table_freeze[table_id] = *n;
    }
  }
  if (const auto* v = root.find("workspaces"); v != nullptr && v->is_object()) {
    for (const auto& [workspace_id, entry] : v->as_object()) {
      if (entry.is_object()) prefs.workspaces[workspace_id] = decode_workspace(entry.as_object());
    }
  }
  return prefs;
}

std::string encode_window_prefs(const WindowPrefs& prefs) {
  static constexpr std::array<std::string_view, 3> kAppearance{"system", "light", "dark"};
  json::Object root;
  root.set("appearance", std::string(kAppearance[static_cast<std::size_t>(prefs.appearance)]));
  root.set("uiZoom", float_value(prefs.ui_zoom / 10.0));
  if (prefs.agent_panel_width) {
    root.set("agentPanelWidth", float_value(static_cast<double>(*prefs.agent_panel_width)));
  } else {
    root.set("agentPanelWidth", nullptr);
  }
  root.set("linkColor", std::string(kLinkColorNames[static_cast<std::size_t>(prefs.link_color)]));
  root.set("agentSkipEscalationConfirm", prefs.skip_escalation_confirm);
  root.set("fullName", prefs.full_name.value_or(""));
  root.set("timezone", std::string(prefs.time_zone.value_or("system")));
  json::Object freeze;
  for (const auto& [table_id, count] : prefs.table_freeze) freeze.set(table_id, json::Value(count));
  root.set("tableFreeze", std::move(freeze));
  json::Object workspaces;
  for (const auto& [workspace_id, tabs] : prefs.workspaces) {
    json::Object entry;
    json::Array order;
    for (const auto& tab : tabs.tab_order) order.emplace_back(tab_key(tab));
    entry.set("tabOrder", std::move(order));
    entry.set("activeTableId", tabs.active_table_id ? json::Value(*tabs.active_table_id) : json::Value(nullptr));
    json::Array agents;
    for (const auto& id : tabs.agent_tab_order) agents.emplace_back(id);
    entry.set("agentTabOrder", std::move(agents));
    workspaces.set(workspace_id, std::move(entry));
  }
  root.set("workspaces", std::move(workspaces));
  return json::write_pretty(json::Value(std::move(root))) + "\n";
}

WindowPrefs read_window_prefs(const std::optional<std::filesystem::path>& data_folder) {
  if (!data_folder) return {};
  std::ifstream in(*data_folder / kPrefsFileName, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad() || !platform::unicode::is_valid_utf8(text.view())) return {};
  return decode_window_prefs(text.view());
}

bool save_window_prefs(const WindowPrefs& prefs, const std::filesystem::path& file) {
  std::lock_guard lock(writer_mutex());
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << encode_window_prefs(prefs);
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  return !ec;
}

}  // namespace korvell::gpui
