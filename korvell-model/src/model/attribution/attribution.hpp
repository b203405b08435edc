// Who or what made a change: the actor, the channel it came through and when.
// Every change is stamped with one before it is committed. The desktop
// command layer and the other entry points open an AttributionScope on the
// calling thread for the length of one operation; the commit layer and the
// audit log read current_attribution(). The slot is per thread: work handed to
// another thread sees no scope unless it opens its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvell::model {

// The actor of changes made without a usable actor id.
inline constexpr std::string_view kLocalActor = "local";

class AttributionChannel {
 public:
  struct Desktop {
    bool operator==(const Desktop&) const = default;
  };
  struct Agent {
    std::optional<std::string> provider_kind;
    std::optional<std::string> session_id;
    bool operator==(const Agent&) const = default;
  };
  struct Api {
    std::optional<std::string> text;
    bool operator==(const Api&) const = default;
  };
  struct Mcp {
    std::optional<std::string> text;  // the session's registered text
    bool operator==(const Mcp&) const = default;
  };
  struct Script {
    std::optional<std::string> text;
    bool operator==(const Script&) const = default;
  };
  struct Automation {
    std::optional<std::string> text;
    bool operator==(const Automation&) const = default;
  };
  struct CloudWorker {
    bool operator==(const CloudWorker&) const = default;
  };
  struct System {
    bool operator==(const System&) const = default;
  };
  struct Unscoped {
    bool operator==(const Unscoped&) const = default;
  };

  using Variant = std::variant<Desktop, Agent, Api, Mcp, Script, Automation, CloudWorker, System, Unscoped>;

  AttributionChannel() : v_(Unscoped{}) {}
  template <typename V>
  requires std::is_constructible_v<Variant, V&&> &&
      (!std::is_same_v<std::remove_cvref_t<V>, AttributionChannel>)AttributionChannel(V&& v)
      : v_(std::forward<V>(v)) {}

  std::size_t index() const { return v_.index(); }
  const Variant& variant() const { return v_; }
  template <typename V>
  const V* get_if() const {
    return std::get_if<V>(&v_);
  }

  // The commit source under which the commit layer records the change:
  // "desktop", "agent", "api", "mcp" or "cloud_worker".
  std::string_view commit_source() const;

  bool operator==(const AttributionChannel&) const = default;

 private:
  Variant v_;
};

struct Attribution {
  std::string actor;  // 1 to 128 ASCII letters, digits or "_"; "local" otherwise
  AttributionChannel channel;
  std::int64_t at_utc_ms = 0;  // 0 when the clock failed
  bool operator==(const Attribution&) const = default;
};

// An absent or unusable actor becomes "local"; the time is now_utc_ms(), 0
// when the clock fails. Never fails.
Attribution new_attribution(std::optional<std::string_view> actor, AttributionChannel channel);

// A copy of the calling thread's scoped attribution (with the time it was
// made), or actor "local", channel Unscoped and the current time.
Attribution current_attribution();

// Installs an attribution on the calling thread until destroyed, then puts
// back what the slot held before. Scopes nest.
class AttributionScope {
 public:
  explicit AttributionScope(Attribution attribution);
  ~AttributionScope();
  AttributionScope(const AttributionScope&) = delete;
  AttributionScope& operator=(const AttributionScope&) = delete;

 private:
  std::optional<Attribution> previous_;
};

// Runs op under the attribution and returns its result.
template <typename Op>
decltype(auto) with_attribution(Attribution attribution, Op&& op) {
  AttributionScope scope(std::move(attribution));
  return std::forward<Op>(op)();
}

}  // namespace korvell::model
