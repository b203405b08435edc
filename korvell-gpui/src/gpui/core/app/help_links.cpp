#include "gpui/core/app/help_links.hpp"

#include <array>

#include "gpui/core/app/program_info.hpp"
#include "platform/json/read.hpp"

namespace korvell::gpui {

namespace {

// Manifest format: {"name":..., "private":true, "dependencies":{package: version}}.
constexpr std::string_view kManifest = R"({
  "name": "korvell-agent-runtime",
  "private": true,
  "description": "Agent adapters that Korvell installs on first use, pinned to tested versions.",
  "license": "UNLICENSED",
  "dependencies": {
    "@agentclientprotocol/claude-agent-acp": "0.85.1",
    "@agentclientprotocol/codex-acp": "2.1.1",
    "@github/copilot": "1.0.107",
    "@google/gemini-cli": "0.67.0",
    "@playwright/mcp": "0.0.84"
  }
}
)";

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kFixedRows{{
    {"Cursor", "2026.10.01-14929f9"},
    {"Grok Build", "1.0.77"},
    {"Antigravity", "1.4.5"},
    {"Chrome for Testing", "157.0.8103.15"},
    {"Node.js", "24.22.1"},
    {"pnpm", "11.28.8"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDisplayNames{{
    {"@agentclientprotocol/claude-agent-acp", "Claude Agent"},
    {"@agentclientprotocol/codex-acp", "Codex"},
    {"@github/copilot", "GitHub Copilot"},
    {"@google/gemini-cli", "Gemini CLI"},
    {"@playwright/mcp", "Browser MCP"},
}};

std::string mailto(std::string_view mailbox, std::string_view subject) {
  return "mailto:" + std::string(mailbox) + "?subject=" + encode_mailto_field(subject);
}

}  // namespace

std::string encode_mailto_field(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string contact_support_url(std::string_view mailbox) {
  std::string body = "\n\n---\nApp version: " + std::string(kProgramVersion) + "\nOS: " + std::string(kOsName) + " (" +
                     std::string(kProcessorName) + ")\n";
  return mailto(mailbox, "Korvell support") + "&body=" + encode_mailto_field(body);
}

std::string security_report_url(std::string_view mailbox) { return mailto(mailbox, "Security report"); }

std::string release_notes_url(std::string_view web_site) {
  return std::string(web_site) + "/docs/release-notes#v" + std::string(kProgramVersion);
}

std::string_view agent_runtime_manifest() { return kManifest; }

std::string runtime_display_name(std::string_view package) {
  for (const auto& [name, display] : kDisplayNames) {
    if (name == package) return std::string(display);
  }
  return std::string(package);
}

std::vector<AboutRow> about_rows(std::string_view manifest) {
  std::vector<AboutRow> rows;
  if (auto doc = platform::json::parse(manifest)) {
    const auto* deps = doc->get("dependencies");
    if (deps != nullptr && deps->is_object()) {
      for (const auto& [package, version] : deps->as_object()) {
        if (version.is_string()) rows.emplace_back(runtime_display_name(package), version.as_string());
      }
    }
  }
  for (const auto& [name, version] : kFixedRows) rows.emplace_back(std::string(name), std::string(version));
  return rows;
}

std::string about_text(std::string_view manifest) {
  std::string text = "Version " + std::string(kProgramVersion) + "\n\nAgent runtimes:\n";
  bool first = true;
  for (const auto& [name, version] : about_rows(manifest)) {
    if (!first) text += "\n";
    first = false;
    text += name + " " + version;
  }
  return text;
}

}  // namespace korvell::gpui
