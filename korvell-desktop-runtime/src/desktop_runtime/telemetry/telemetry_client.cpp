#include "desktop_runtime/telemetry/telemetry_client.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "desktop_runtime/identity/data_folder.hpp"
#include "desktop_runtime/settings/small_json_file.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/files/read_file.hpp"
#include "platform/files/unique_fd.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::desktop_runtime {
namespace {

using platform::json::Object;
using platform::json::Value;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTelemetryFileCap = 64 * 1024;
constexpr auto kEventMaxAge = std::chrono::seconds(900);
constexpr auto kSessionIdle = std::chrono::seconds(1800);
constexpr auto kFailureWindow = std::chrono::seconds(60);
constexpr auto kStorageReportEvery = std::chrono::seconds(86400);
constexpr std::uint64_t kSpanWeight = 64;
constexpr std::uint64_t kLogRotateBytes = 262144;

thread_local ActorKind t_actor_kind = ActorKind::user;

std::string_view actor_kind_name(ActorKind kind) {
  switch (kind) {
    case ActorKind::agent:
      return "agent";
    case ActorKind::bot:
      return "bot";
    default:
      return "user";
  }
}

bool is_priority(const Value& event) {
  const auto* name = event.get("event");
  if (name == nullptr || !name->is_string()) return false;
  const auto& n = name->as_string();
  if (n == "$exception" || n == "sync_failed" || n == "sync_apply_failed" || n == "sync_change_skipped" ||
      n == "desktop_state_entered") {
    return true;
  }
  const auto* props = event.get("properties");
  return n == "desktop_run_observed" && props != nullptr && props->get("error_class") != nullptr;
}

std::string hex_of(std::span<const std::uint8_t> bytes) { return platform::encoding::hex_encode(bytes); }

}  // namespace

std::string_view consent_name(ConsentState consent) {
  switch (consent) {
    case ConsentState::granted:
      return "granted";
    case ConsentState::denied:
      return "denied";
    default:
      return "unset";
  }
}

void set_thread_actor_kind(ActorKind kind) { t_actor_kind = kind; }

std::optional<std::string> checked_account_id(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty() || text.size() > 64) return std::nullopt;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::nullopt;
  }
  return std::string(text);
}

std::optional<SavedTelemetry> parse_saved_telemetry(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::KeepAll});
  if (!value || !value->is_object() || has_repeated_member(value->as_object())) return std::nullopt;
  const auto& object = value->as_object();
  SavedTelemetry saved;
  const auto* consent = object.find("consent");
  if (consent == nullptr || !consent->is_string()) return std::nullopt;
  if (consent->as_string() == "unset") {
    saved.consent = ConsentState::unset;
  } else if (consent->as_string() == "granted") {
    saved.consent = ConsentState::granted;
  } else if (consent->as_string() == "denied") {
    saved.consent = ConsentState::denied;
  } else {
    return std::nullopt;
  }
  auto text_member = [&](std::string_view name, std::optional<std::string>& out) {
    const auto* v = object.find(name);
    if (v == nullptr || v->is_null()) return true;
    if (!v->is_string()) return false;
    out = v->as_string();
    return true;
  };
  std::optional<std::string> linked, version;
  if (!text_member("analytics_id", saved.analytics_id) || !text_member("linked", linked) ||
      !text_member("version", version)) {
    return std::nullopt;
  }
  if (saved.analytics_id && !is_uuid_text(*saved.analytics_id)) return std::nullopt;
  if (linked) saved.linked = checked_account_id(*linked);
  if (version) saved.version = checked_app_version(*version);
  return saved;
}

std::string saved_telemetry_text(const SavedTelemetry& saved) {
  Object o;
  o.set("consent", std::string(consent_name(saved.consent)));
  o.set("analytics_id", saved.analytics_id ? Value(*saved.analytics_id) : Value(nullptr));
  if (saved.linked) o.set("linked", *saved.linked);
  if (saved.version) o.set("version", *saved.version);
  return platform::json::write(Value(std::move(o)));
}

std::shared_ptr<TelemetryClient> TelemetryClient::create(TelemetryOptions options) {
  std::shared_ptr<TelemetryClient> client(new TelemetryClient(std::move(options)));
  auto& c = *client;
  if (!c.options_.data_dir) {
    c.consent_ = ConsentState::denied;
  } else {
    auto path = *c.options_.data_dir / kTelemetryFile;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      auto text = platform::files::read_text_file(path, kTelemetryFileCap);
      auto saved = text ? parse_saved_telemetry(*text) : std::nullopt;
      if (saved) {
        c.consent_ = saved->consent;
        c.analytics_id_ = saved->analytics_id;
        c.linked_id_ = saved->linked;
        c.previous_version_ = saved->version;
      } else {
        c.consent_ = ConsentState::denied;
      }
    }
  }
  c.first_launch_ = !c.analytics_id_.has_value();
  c.version_changed_ = c.options_.context.app_version && c.previous_version_ != c.options_.context.app_version;
  if (!c.version_changed_) c.previous_version_.reset();
  return client;
}

bool TelemetryClient::may_record_locked() const {
  if (!options_.project_key || save_failed_ || served_mode_ == kServedModeOff) return false;
  if (consent_ == ConsentState::granted) return true;
  return consent_ == ConsentState::unset && (account_id_ || options_.context.region != PrivacyRegion::eu);
}

std::expected<void, std::string> TelemetryClient::save_locked(ConsentState consent,
                                                              const std::optional<std::string>& id,
                                                              const std::optional<std::string>& linked) {
  if (!options_.data_dir) return std::unexpected(std::string(kNoAppDataDir));
  SavedTelemetry saved{consent, id, linked, options_.context.app_version};
  return write_small_file(*options_.data_dir / kTelemetryFile, saved_telemetry_text(saved));
}

std::optional<std::string> TelemetryClient::ensure_analytics_id_locked() {
  if (analytics_id_) return analytics_id_;
  auto uuid = new_uuid_v4(options_.random);
  if (!uuid) return std::nullopt;
  std::string id = uuid_text(*uuid);
  if (!save_locked(consent_, id, linked_id_)) {
    save_failed_ = true;
    return std::nullopt;
  }
  analytics_id_ = id;
  return id;
}

bool TelemetryClient::throttle_locked(const TelemetryEvent& event, bool& scoped) {
  scoped = false;
  auto now = options_.monotonic();
  auto keyed_once = [&](const std::string& name, const std::string& key) {
    if (workspace_group_) {
      scoped = std::find(seen_scoped_keys_.begin(), seen_scoped_keys_.end(),
                         std::tuple(workspace_group_->first, name, key)) == seen_scoped_keys_.end();
    }
    if (std::find(seen_keys_.begin(), seen_keys_.end(), std::pair(name, key)) != seen_keys_.end()) return false;
    seen_keys_.emplace_back(name, key);
    return true;
  };
  switch (event.throttle) {
    case EventThrottle::none:
      return true;
    case EventThrottle::run_observed: {
      if (event.run_succeeded) {
        for (auto& [operation, counter] : run_success_counters_) {
          if (operation == event.throttle_key) {
            counter = (counter + 1) % 32;
            return counter == 0;
          }
        }
        run_success_counters_.emplace_back(event.throttle_key, 0);
        return true;
      }
      std::erase_if(run_failure_window_, [&](const auto& e) { return now - std::get<2>(e) >= kFailureWindow; });
      for (const auto& e : run_failure_window_) {
        if (std::get<0>(e) == event.throttle_key && std::get<1>(e) == event.throttle_lane) return false;
      }
      run_failure_window_.emplace_back(event.throttle_key, event.throttle_lane, now);
      return true;
    }
    case EventThrottle::keyed_once:
      return keyed_once(event.name, event.throttle_key);
    case EventThrottle::lane_state: {
      bool scopable = event.throttle_lane == "pull_lane" || event.throttle_lane == "outbox";
      if (scopable && workspace_group_) {
        scoped = std::find(seen_scoped_keys_.begin(), seen_scoped_keys_.end(),
                           std::tuple(workspace_group_->first, event.throttle_lane, event.throttle_key)) ==
                 seen_scoped_keys_.end();
      }
      auto count =
          std::count(lane_entries_.begin(), lane_entries_.end(), std::pair(event.throttle_lane, event.throttle_key));
      if (count >= 3) return false;
      lane_entries_.emplace_back(event.throttle_lane, event.throttle_key);
      return true;
    }
    case EventThrottle::storage_daily:
      if (last_storage_report_ && now - *last_storage_report_ < kStorageReportEvery) return false;
      last_storage_report_ = now;
      return true;
  }
  return true;
}

std::optional<Value> TelemetryClient::build_event_locked(const TelemetryEvent& event) {
  std::optional<std::string> distinct = account_id_ ? account_id_ : ensure_analytics_id_locked();
  if (!distinct) return std::nullopt;
  auto uuid = new_uuid_v4(options_.random);
  if (!uuid) return std::nullopt;
  auto now = options_.monotonic();
  if (!session_ || now - session_->second >= kSessionIdle) {
    auto session = new_uuid_v7(whole_milliseconds(options_.wall()), options_.random);
    if (!session) return std::nullopt;
    session_ = std::pair(uuid_text(*session), now);
  }
  session_->second = now;

  Object props = common_properties(options_.context, options_.channel);
  props.set("$session_id", session_->first);
  props.set("source", "desktop");
  if (account_id_ && workspace_group_) {
    props.set("$groups", Object{{"workspace", workspace_group_->first}, {"instance", workspace_group_->second}});
  }
  for (const auto& [name, value] : event.properties) props.set(name, value);
  if (event.duration) props.set("duration_ms", rounded_duration_ms(*event.duration));
  if (event.user_mcp_hash) props.set("user_mcp_hash", *event.user_mcp_hash);
  if (event.actor) props.set("actor_kind", std::string(actor_kind_name(t_actor_kind)));

  Object object;
  bool tool_call = event.name == "agent_tool_call";
  object.set("event", tool_call ? std::string("$mcp_tool_call") : event.name);
  object.set("distinct_id", *distinct);
  object.set("uuid", uuid_text(*uuid));
  if (tool_call) {
    const auto* error = props.find("error_class");
    props.set("$mcp_is_error", error != nullptr);
    if (error) props.set("$mcp_error_type", *error);
    if (const auto* tool = props.find("tool")) props.set("$mcp_tool_name", *tool);
    props.set("$mcp_duration_ms", rounded_duration_ms(event.duration.value_or(std::chrono::nanoseconds(0))));
    props.set("$mcp_source", "posthog_mcp_analytics");
    props.set("$mcp_server_name", "korvell");
    if (event.tool_session) props.set("$session_id", "ses_" + hex_of(*event.tool_session));
  }
  object.set("properties", std::move(props));
  if (tool_call) object.set("timestamp", format_utc_ms_iso8601(event.tool_started_unix_ms.value_or(0)));
  return Value(std::move(object));
}

bool TelemetryClient::enqueue_locked(Value event, std::optional<FinishedSpan> span) {
  std::string text = platform::json::write(event);
  if (text.size() > kMaxEventBytes) return false;
  std::uint64_t weight = text.size() + (span ? kSpanWeight : 0);
  bool priority = is_priority(event);
  while (queue_.size() >= kMaxQueuedEvents || queued_weight_ + weight > kMaxQueuedWeight) {
    if (!priority) return false;
    auto victim = std::find_if(queue_.rbegin(), queue_.rend(), [](const Queued& q) { return !is_priority(q.event); });
    if (victim == queue_.rend()) return false;
    queued_weight_ -= std::min(queued_weight_, victim->weight);
    queue_.erase(std::next(victim).base());
  }
  queue_.push_back(Queued{std::move(event), options_.monotonic(), span, weight});
  queued_weight_ += weight;
  if (queue_.size() >= kBatchSize) queue_ready_.notify_all();
  return true;
}

void TelemetryClient::discard_queued_locked() {
  ++queue_generation_;
  ++identity_generation_;
  queue_.clear();
  run_success_counters_.clear();
  run_failure_window_.clear();
  queued_weight_ = 0;
}

void TelemetryClient::track(const TelemetryEvent& event, std::optional<std::uint64_t> generation,
                            std::optional<FinishedSpan> span) {
  std::lock_guard guard(mutex_);
  if (!may_record_locked() || (generation && *generation != identity_generation_)) return;
  bool scoped = false;
  bool accepted = throttle_locked(event, scoped);
  if (!accepted && !scoped) return;
  auto object = build_event_locked(event);
  if (!object) return;
  const std::string distinct = object->get("distinct_id")->as_string();
  if (accepted) {
    if (event.name == "app_started" && first_launch_) {
      first_launch_ = false;
      if (auto first = build_event_locked(telemetry_event("app_first_launched"))) enqueue_locked(std::move(*first), {});
    }
    enqueue_locked(*object, span);
    if (event.name == "app_started") {
      if (version_changed_) {
        version_changed_ = false;
        if (auto previous = std::exchange(previous_version_, std::nullopt)) {
          auto updated = telemetry_event(
              "app_updated",
              {{"outcome", "succeeded"},
               {"from_version", *previous},
               {"to_version", options_.context.app_version ? Value(*options_.context.app_version) : Value(nullptr)}});
          if (auto built = build_event_locked(updated)) enqueue_locked(std::move(*built), {});
        }
        save_failed_ = !save_locked(consent_, analytics_id_, linked_id_);
      }
    }
  }
  if (scoped && workspace_group_) {
    std::string scope_name = event.throttle == EventThrottle::lane_state ? event.throttle_lane : event.name;
    Object props = object->get("properties")->as_object();
    props.set("$exception_list",
              platform::json::Array{Object{{"type", scope_name},
                                           {"value", event.throttle_key},
                                           {"mechanism", Object{{"type", "generic"}, {"handled", true}}}}});
    props.set("$exception_fingerprint", "desktop:sync:" + scope_name + ":" + event.throttle_key);
    props.set("$exception_level", "error");
    auto uuid = new_uuid_v4(options_.random);
    if (!uuid) return;
    Object report{
        {"event", "$exception"}, {"distinct_id", distinct}, {"uuid", uuid_text(*uuid)}, {"properties", props}};
    if (enqueue_locked(Value(std::move(report)), {})) {
      seen_scoped_keys_.emplace_back(workspace_group_->first, scope_name, event.throttle_key);
    }
  }
}

std::expected<void, std::string> TelemetryClient::set_consent(bool granted) {
  bool send_pending = false;
  {
    std::lock_guard guard(mutex_);
    if (!granted) {
      discard_queued_locked();
      consent_ = ConsentState::denied;
      pending_start_duration_.reset();
    }
    auto saved = save_locked(granted ? ConsentState::granted : ConsentState::denied, analytics_id_, linked_id_);
    save_failed_ = !saved;
    if (!saved) return saved;
    consent_ = granted ? ConsentState::granted : ConsentState::denied;
    send_pending = granted;
  }
  if (send_pending) send_pending_app_started();
  return {};
}

std::expected<void, std::string> TelemetryClient::reset_analytics_id() {
  std::lock_guard guard(mutex_);
  discard_queued_locked();
  auto uuid = new_uuid_v4(options_.random);
  if (!uuid) return std::unexpected(std::string("random source unavailable"));
  std::string id = uuid_text(*uuid);
  auto saved = save_locked(consent_, id, std::nullopt);
  save_failed_ = !saved;
  analytics_id_ = id;
  linked_id_.reset();
  return saved;
}

TelemetryStatus TelemetryClient::status() {
  std::lock_guard guard(mutex_);
  TelemetryStatus s;
  s.project_key_present = options_.project_key.has_value();
  s.save_failed = save_failed_;
  if (!s.project_key_present) return s;
  s.sending_enabled = may_record_locked();
  s.account_linked = account_id_.has_value();
  s.consent_prompt_needed =
      !account_id_ && consent_ == ConsentState::unset && options_.context.region == PrivacyRegion::eu;
  return s;
}

void TelemetryClient::save_linked_account_locked(std::optional<std::string> account, bool regenerate) {
  linked_id_ = account;
  if (!analytics_id_) return;
  if (regenerate) {
    if (auto uuid = new_uuid_v4(options_.random)) analytics_id_ = uuid_text(*uuid);
  }
  save_failed_ = !save_locked(consent_, analytics_id_, linked_id_);
}

void TelemetryClient::link_account(std::optional<std::string_view> raw) {
  std::optional<std::string> id = raw ? checked_account_id(*raw) : std::nullopt;
  bool send_pending = false;
  {
    std::lock_guard guard(mutex_);
    if (id == account_id_) {
      send_pending = id.has_value();
    } else {
      bool replacing = account_id_.has_value();
      ++identity_generation_;
      if (replacing) discard_queued_locked();
      if (id) {
        if (linked_id_ != id) save_linked_account_locked(id, linked_id_.has_value());
        send_pending = true;
      }
      account_id_ = id;
      served_mode_ = 6;
      workspace_group_.reset();
      session_.reset();
      if (id && !replacing && may_record_locked() && analytics_id_) {
        Object props = common_properties(options_.context, options_.channel);
        props.set("$anon_distinct_id", *analytics_id_);
        if (auto uuid = new_uuid_v4(options_.random)) {
          enqueue_locked(Value(Object{{"event", "$identify"},
                                      {"distinct_id", *id},
                                      {"uuid", uuid_text(*uuid)},
                                      {"properties", std::move(props)}}),
                         {});
        }
      }
    }
  }
  if (send_pending) send_pending_app_started();
}

void TelemetryClient::set_workspace_group(std::optional<std::pair<std::string, std::string>> group) {
  std::lock_guard guard(mutex_);
  workspace_group_ = std::move(group);
}

void TelemetryClient::set_served_mode(std::uint8_t mode) {
  std::lock_guard guard(mutex_);
  served_mode_ = mode;
  if (mode == kServedModeOff) discard_queued_locked();
}

void TelemetryClient::set_pending_app_started(std::chrono::nanoseconds duration) {
  std::lock_guard guard(mutex_);
  pending_start_duration_ = duration;
}

void TelemetryClient::send_pending_app_started() {
  std::optional<std::chrono::nanoseconds> pending;
  {
    std::lock_guard guard(mutex_);
    pending = std::exchange(pending_start_duration_, std::nullopt);
  }
  if (pending) track(app_started_event(*pending));
}

TraceSpan TelemetryClient::start_span(RunOperation operation) {
  TraceSpan span;
  span.operation = operation;
  std::lock_guard guard(mutex_);
  if (!may_record_locked()) return span;
  span.generation = identity_generation_;
  span.state = TraceSpan::State::untraced;
  if (!options_.trace_sink) return span;
  auto all_zero = [](std::span<const std::uint8_t> b) {
    return std::all_of(b.begin(), b.end(), [](auto x) { return x == 0; });
  };
  if (!options_.random(span.trace_id) || !options_.random(span.span_id) || all_zero(span.trace_id) ||
      all_zero(span.span_id)) {
    return span;
  }
  auto wall = options_.wall();
  if (wall.before_epoch || wall.seconds > UINT64_MAX / 1'000'000'000 - 1) return span;
  span.start_unix_nanos = wall.seconds * 1'000'000'000 + wall.nanoseconds;
  span.started_at = options_.monotonic();
  span.state = TraceSpan::State::traced;
  return span;
}

void TelemetryClient::track_timed(const TraceSpan& span, RunOutcome outcome) {
  if (span.state == TraceSpan::State::inactive) return;
  auto event = desktop_run_observed_event(span.operation, outcome);
  std::optional<FinishedSpan> finished;
  if (span.state == TraceSpan::State::traced) {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(options_.monotonic() - span.started_at);
    auto add = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
    if (span.start_unix_nanos <= UINT64_MAX - add) {
      finished = FinishedSpan{span.trace_id,  span.span_id, span.start_unix_nanos, span.start_unix_nanos + add,
                              span.operation, outcome};
    }
  }
  track(event, span.generation, finished);
}

void TelemetryClient::wait_for_batch(std::chrono::milliseconds max_wait) {
  std::unique_lock guard(mutex_);
  queue_ready_.wait_for(guard, max_wait, [&] { return queue_.size() >= kBatchSize; });
}

void TelemetryClient::send_one_batch() {
  std::vector<Queued> batch;
  std::string key;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(mutex_);
    auto now = options_.monotonic();
    while (!queue_.empty() && now - queue_.front().enqueued_at > kEventMaxAge) {
      queued_weight_ -= std::min(queued_weight_, queue_.front().weight);
      queue_.pop_front();
    }
    if (!may_record_locked()) {
      discard_queued_locked();
      seen_keys_.clear();
      seen_scoped_keys_.clear();
      lane_entries_.clear();
      return;
    }
    while (!queue_.empty() && batch.size() < kBatchSize) {
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    queued_weight_ = 0;
    for (const auto& q : queue_) queued_weight_ += q.weight;
    key = *options_.project_key;
    generation = queue_generation_;
  }
  if (batch.empty()) return;
  std::vector<FinishedSpan> spans;
  for (const auto& q : batch) {
    if (q.span) spans.push_back(*q.span);
  }
  if (!spans.empty() && options_.trace_sink && options_.trace_sink(encode_trace_export(spans))) {
    for (auto& q : batch) {
      if (!q.span || !q.event.is_object()) continue;
      auto* props = q.event.as_object().find("properties");
      if (props == nullptr || !props->is_object()) continue;
      props->as_object().set("$trace_id", hex_of(q.span->trace_id));
      props->as_object().set("$span_id", hex_of(q.span->span_id));
      if (platform::json::write(q.event).size() > kMaxEventBytes) {
        props->as_object().erase("$trace_id");
        props->as_object().erase("$span_id");
      }
    }
  }
  platform::json::Array events;
  for (auto& q : batch) events.push_back(std::move(q.event));
  {
    std::lock_guard guard(mutex_);
    if (generation != queue_generation_) return;
  }
  append_log(events);
  Object body{{"api_key", key}, {"batch", events}};
  if (options_.transport)
    options_.transport(options_.service_url + std::string(kBatchPath), platform::json::write(Value(std::move(body))));
}

void TelemetryClient::append_log(const std::vector<Value>& events) {
  if (!options_.data_dir) return;
  auto path = *options_.data_dir / kTelemetryLogFile;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) > kLogRotateBytes) {
    auto old = *options_.data_dir / kTelemetryOldLogFile;
    ::rename(path.c_str(), old.c_str());
  }
  platform::files::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return;
  std::string text;
  for (const auto& e : events) text += platform::json::write(e) + "\n";
  [[maybe_unused]] auto written = ::write(fd.get(), text.data(), text.size());
}

void start_telemetry_sender(std::shared_ptr<TelemetryClient> client) {
  std::thread([client = std::move(client)] {
    pthread_setname_np(pthread_self(), "telemetry");
    while (true) {
      client->wait_for_batch(std::chrono::seconds(60));
      client->send_one_batch();
    }
  }).detach();
}

std::vector<Value> TelemetryClient::queued_events() {
  std::lock_guard guard(mutex_);
  std::vector<Value> out;
  for (const auto& q : queue_) out.push_back(q.event);
  return out;
}

ConsentState TelemetryClient::consent() {
  std::lock_guard guard(mutex_);
  return consent_;
}

std::optional<std::string> TelemetryClient::analytics_id() {
  std::lock_guard guard(mutex_);
  return analytics_id_;
}

}  // namespace korvell::desktop_runtime
