#include "platform/json/value.hpp"

#include <algorithm>

namespace korvell::platform::json {

Object::Object(std::initializer_list<Member> members) {
  for (const auto& m : members) set(m.first, m.second);
}

const Value* Object::find(std::string_view name) const {
  for (const auto& m : members_) {
    if (m.first == name) return &m.second;
  }
  return nullptr;
}

Value* Object::find(std::string_view name) {
  for (auto& m : members_) {
    if (m.first == name) return &m.second;
  }
  return nullptr;
}

Value& Object::set(std::string name, Value value) {
  if (Value* existing = find(name)) {
    *existing = std::move(value);
    return *existing;
  }
  return append(std::move(name), std::move(value));
}

Value& Object::append(std::string name, Value value) {
  // Positions describe members as read; a member added in code has none, so
  // the list stays either complete or empty.
  if (!name_positions_.empty()) name_positions_.emplace_back();
  members_.emplace_back(std::move(name), std::move(value));
  return members_.back().second;
}

bool Object::erase(std::string_view name) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.first == name; });
  if (it == members_.end()) return false;
  if (name_positions_.size() == members_.size()) {
    name_positions_.erase(name_positions_.begin() + (it - members_.begin()));
  }
  members_.erase(it);
  return true;
}

bool Object::swap_remove(std::string_view name) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.first == name; });
  if (it == members_.end()) return false;
  const auto index = static_cast<std::size_t>(it - members_.begin());
  if (index + 1 != members_.size()) *it = std::move(members_.back());
  members_.pop_back();
  if (name_positions_.size() == members_.size() + 1) {
    if (index + 1 != name_positions_.size()) name_positions_[index] = name_positions_.back();
    name_positions_.pop_back();
  }
  return true;
}

bool Object::operator==(const Object& o) const { return members_ == o.members_; }

const Value* Value::get(std::string_view name) const {
  const Object* object = if_object();
  return object ? object->find(name) : nullptr;
}

std::string_view kind_name(Kind k) {
  switch (k) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "boolean";
    case Kind::Number:
      return "number";
    case Kind::String:
      return "string";
    case Kind::Array:
      return "array";
    case Kind::Object:
      return "object";
  }
  return "value";
}

}  // namespace korvell::platform::json
