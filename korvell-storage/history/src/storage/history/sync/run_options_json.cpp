#include "storage/history/sync/run_options_json.hpp"

#include "platform/json/refusals.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage::json_forms {

namespace json = platform::json;
using model::EnrichmentRunMode;
using model::EnrichmentRunOptions;

json::Value run_mode_to_value(const EnrichmentRunMode& mode) {
  return std::visit(
      [](const auto& m) -> json::Value {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, EnrichmentRunMode::First>) {
          return json::Object{{"kind", "first"}, {"count", m.count}};
        } else if constexpr (std::is_same_v<M, EnrichmentRunMode::Range>) {
          return json::Object{{"kind", "range"}, {"start", m.start}, {"end", m.end}};
        } else if constexpr (std::is_same_v<M, EnrichmentRunMode::All>) {
          return json::Object{{"kind", "all"}};
        } else {
          return json::Object{{"kind", "record"}, {"record_id", m.record_id}};
        }
      },
      mode.kind);
}

json::Value run_options_to_value(const EnrichmentRunOptions& options) {
  return json::Object{{"mode", run_mode_to_value(options.mode)},
                      {"force", options.force},
                      {"predicate_id", options.predicate_id ? json::Value(*options.predicate_id) : json::Value()}};
}

std::string serialize_run_options(const EnrichmentRunOptions& options) {
  return json::write(run_options_to_value(options));
}

std::expected<EnrichmentRunMode, json::Error> run_mode_from_value(const json::Value& value,
                                                                  const json::ReadContext& context) {
  constexpr std::string_view kExpected = "internally tagged enum EnrichmentRunMode";
  if (!value.is_object()) {
    return std::unexpected(json::invalid_type(json::describe_unexpected(value), kExpected, context.place_of(value)));
  }
  auto tagged = json::read_tagged(value, "kind", {"first", "range", "all", "record"}, kExpected, context);
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  const auto& body = tagged->body;
  const auto& c = tagged->context;
  auto finish = [](const std::expected<void, json::Error>& done,
                   auto mode) -> std::expected<EnrichmentRunMode, json::Error> {
    if (!done) return std::unexpected(done.error());
    return EnrichmentRunMode{std::move(mode)};
  };
  switch (tagged->variant) {
    case 0: {
      EnrichmentRunMode::First m;
      const auto done =
          json::StructReader(body, "struct variant EnrichmentRunMode::First", c).required("count", m.count).read();
      return finish(done, m);
    }
    case 1: {
      EnrichmentRunMode::Range m;
      const auto done = json::StructReader(body, "struct variant EnrichmentRunMode::Range", c)
                            .required("start", m.start)
                            .required("end", m.end)
                            .read();
      return finish(done, m);
    }
    case 2:
      return EnrichmentRunMode{EnrichmentRunMode::All{}};
    default: {
      EnrichmentRunMode::Record m;
      const auto done = json::StructReader(body, "struct variant EnrichmentRunMode::Record", c)
                            .required("record_id", m.record_id)
                            .read();
      return finish(done, std::move(m));
    }
  }
}

std::expected<EnrichmentRunOptions, json::Error> run_options_from_value(const json::Value& value,
                                                                        const json::ReadContext& context) {
  constexpr std::string_view kExpected = "struct EnrichmentRunOptions";
  if (!value.is_object()) {
    return std::unexpected(json::invalid_type(json::describe_unexpected(value), kExpected, context.place_of(value)));
  }
  EnrichmentRunOptions options;
  auto done = json::StructReader(value, std::string(kExpected), context)
                  .required("mode", options.mode, run_mode_from_value)
                  .required("force", options.force)
                  .optional("predicate_id", options.predicate_id)
                  .read();
  if (!done) return std::unexpected(std::move(done.error()));
  return options;
}

std::expected<EnrichmentRunOptions, json::Error> run_options_from_json(std::string_view text) {
  return json::read_text(text,
                         [](const json::Value& v, const json::ReadContext& c) { return run_options_from_value(v, c); });
}

}  // namespace korvell::storage::json_forms
