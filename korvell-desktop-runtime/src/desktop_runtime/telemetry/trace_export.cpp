#include "desktop_runtime/telemetry/trace_export.hpp"

#include "platform/unicode/utf8.hpp"

namespace korvell::desktop_runtime {
namespace {

void varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

void tag(std::string& out, std::uint32_t field, std::uint32_t wire) { varint(out, (field << 3) | wire); }

void bytes_field(std::string& out, std::uint32_t field, std::string_view bytes) {
  if (bytes.empty()) return;
  tag(out, field, 2);
  varint(out, bytes.size());
  out += bytes;
}

void fixed64_field(std::string& out, std::uint32_t field, std::uint64_t v) {
  if (v == 0) return;
  tag(out, field, 1);
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void fixed32_field(std::string& out, std::uint32_t field, std::uint32_t v) {
  if (v == 0) return;
  tag(out, field, 5);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void varint_field(std::string& out, std::uint32_t field, std::uint64_t v) {
  if (v == 0) return;
  tag(out, field, 0);
  varint(out, v);
}

// KeyValue{key=1, value=2: AnyValue{string_value=1}}
std::string string_attribute(std::string_view key, std::string_view value) {
  std::string any;
  bytes_field(any, 1, value);
  std::string kv;
  bytes_field(kv, 1, key);
  tag(kv, 2, 2);
  varint(kv, any.size());
  kv += any;
  return kv;
}

std::uint32_t status_code(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::succeeded:
      return 1;
    case RunOutcome::optional_unavailable:
    case RunOutcome::revoked:
    case RunOutcome::stopped:
      return 0;
    default:
      return 2;
  }
}

struct Reader {
  std::string_view data;
  bool ok = true;
  std::optional<std::uint64_t> varint_value() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (data.empty()) return std::nullopt;
      auto b = static_cast<std::uint8_t>(data.front());
      data.remove_prefix(1);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    return std::nullopt;
  }
};

// Walks a message; `on_field` sees (field, wire, varint value, bytes).
template <typename F>
bool walk(std::string_view data, F&& on_field) {
  Reader r{data};
  while (!r.data.empty()) {
    auto key = r.varint_value();
    if (!key) return false;
    auto field = static_cast<std::uint32_t>(*key >> 3);
    auto wire = static_cast<std::uint32_t>(*key & 7);
    std::uint64_t value = 0;
    std::string_view bytes;
    switch (wire) {
      case 0: {
        auto v = r.varint_value();
        if (!v) return false;
        value = *v;
        break;
      }
      case 1:
      case 5: {
        std::size_t n = wire == 1 ? 8 : 4;
        if (r.data.size() < n) return false;
        r.data.remove_prefix(n);
        break;
      }
      case 2: {
        auto len = r.varint_value();
        if (!len || *len > r.data.size()) return false;
        bytes = r.data.substr(0, *len);
        r.data.remove_prefix(*len);
        break;
      }
      default:
        return false;
    }
    if (!on_field(field, wire, value, bytes)) return false;
  }
  return true;
}

}  // namespace

std::string encode_trace_export(const std::vector<FinishedSpan>& spans) {
  std::string resource;
  {
    std::string attribute = string_attribute("service.name", "korvell-desktop");
    tag(resource, 1, 2);
    varint(resource, attribute.size());
    resource += attribute;
  }
  std::string scope;
  bytes_field(scope, 1, "korvell.desktop.runs");
  std::string scope_spans;
  bytes_field(scope_spans, 1, scope);
  for (const auto& s : spans) {
    std::string span;
    bytes_field(span, 1, std::string_view(reinterpret_cast<const char*>(s.trace_id.data()), s.trace_id.size()));
    bytes_field(span, 2, std::string_view(reinterpret_cast<const char*>(s.span_id.data()), s.span_id.size()));
    bytes_field(span, 5, run_operation_stage(s.operation));
    varint_field(span, 6, 1);  // SPAN_KIND_INTERNAL
    fixed64_field(span, 7, s.start_unix_nanos);
    fixed64_field(span, 8, s.end_unix_nanos);
    bytes_field(span, 9, string_attribute("korvell.outcome", run_outcome_name(s.outcome)));
    std::string status;
    varint_field(status, 3, status_code(s.outcome));
    tag(span, 15, 2);
    varint(span, status.size());
    span += status;
    fixed32_field(span, 16, 1);  // flags: sampled
    tag(scope_spans, 2, 2);
    varint(scope_spans, span.size());
    scope_spans += span;
  }
  std::string resource_spans;
  bytes_field(resource_spans, 1, resource);
  bytes_field(resource_spans, 2, scope_spans);
  std::string request;
  bytes_field(request, 1, resource_spans);
  return request;
}

bool trace_response_accepted(std::string_view body) {
  std::uint64_t rejected = 0;
  bool ok = walk(body, [&](std::uint32_t field, std::uint32_t wire, std::uint64_t, std::string_view bytes) {
    if (field != 1 || wire != 2) return true;
    return walk(bytes, [&](std::uint32_t f, std::uint32_t w, std::uint64_t v, std::string_view b) {
      if (f == 1 && w == 0) rejected = v;
      if (f == 2 && w == 2 && !platform::unicode::is_valid_utf8(b)) return false;
      return true;
    });
  });
  return ok && rejected == 0;
}

bool export_traces(const ServiceHttpClient& http, std::string_view service_url, std::string_view project_key,
                   const std::string& request) {
  auto response =
      http.post(std::string(service_url) + std::string(kTracePath),
                {{"Authorization", "Bearer " + std::string(project_key)}, {"Content-Type", "application/x-protobuf"}},
                request, kTraceResponseMaxBytes);
  if (!response || !response->is_success()) return false;
  if (response->body.size() > kTraceResponseMaxBytes) return false;
  return trace_response_accepted(response->body);
}

}  // namespace korvell::desktop_runtime
