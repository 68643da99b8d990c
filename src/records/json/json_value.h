// The JSON value tree: what command arguments, cloud replies and the value form of records
// are held in. Objects are maps ordered by the key's bytes (a key that is a prefix of another
// sorts first) and setting a key that is already present replaces its value. Numbers remember
// whether they were an unsigned integer, a signed integer or a float, because readers of
// records refuse a float where an integer is wanted even when it is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace halvion {

class JsonValue;
struct JsonMember;

enum class JsonKind { null, boolean, number, string, array, object };

// How a number is held. Text readers classify: a non-negative integer that fits 64 bits is
// unsigned, a negative integer down to -2^63 is signed, everything else ("-0", a fraction,
// an exponent, an integer beyond both ranges) is a float.
enum class JsonNumberKind { unsigned_integer, signed_integer, floating };

using JsonArray = std::vector<JsonValue>;

// A map from key to value kept in ascending byte order of the keys, each key once.
class JsonObject {
 public:
  using const_iterator = std::vector<JsonMember>::const_iterator;
  using iterator = std::vector<JsonMember>::iterator;

  JsonObject();
  ~JsonObject();
  JsonObject(const JsonObject&);
  JsonObject(JsonObject&&) noexcept;
  JsonObject& operator=(const JsonObject&);
  JsonObject& operator=(JsonObject&&) noexcept;

  // Inserts or replaces the value under `key`.
  void set(std::string key, JsonValue value);
  // The value under `key`, or nullptr.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  bool contains(std::string_view key) const;
  // Removes `key`; returns whether it was there.
  bool erase(std::string_view key);

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();

  // Builds an object from members in any order; of repeated keys the later one wins
  // (as for repeated set()). Sorting once keeps a large object from costing n^2.
  static JsonObject from_members(std::vector<JsonMember> members);

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  std::vector<JsonMember> members_;
};

class JsonValue {
 public:
  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}  // NOLINT: implicit by design
  JsonValue(bool b) : data_(b) {}  // NOLINT
  // Integers: non-negative values of unsigned types are unsigned, signed types keep their
  // sign kind as given (an i64 field of a record stays a signed number even when >= 0).
  JsonValue(int v) : data_(static_cast<std::int64_t>(v)) {}  // NOLINT
  JsonValue(long v) : data_(static_cast<std::int64_t>(v)) {}  // NOLINT
  JsonValue(long long v) : data_(static_cast<std::int64_t>(v)) {}  // NOLINT
  JsonValue(unsigned v) : data_(static_cast<std::uint64_t>(v)) {}  // NOLINT
  JsonValue(unsigned long v) : data_(static_cast<std::uint64_t>(v)) {}  // NOLINT
  JsonValue(unsigned long long v) : data_(static_cast<std::uint64_t>(v)) {}  // NOLINT
  JsonValue(double v) : data_(v) {}  // NOLINT
  JsonValue(std::string s) : data_(std::move(s)) {}  // NOLINT
  JsonValue(std::string_view s) : data_(std::string(s)) {}  // NOLINT
  JsonValue(const char* s) : data_(std::string(s)) {}  // NOLINT
  JsonValue(JsonArray a) : data_(std::move(a)) {}  // NOLINT
  JsonValue(JsonObject o) : data_(std::move(o)) {}  // NOLINT

  JsonKind kind() const;
  bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  bool is_number() const;
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<JsonArray>(data_); }
  bool is_object() const { return std::holds_alternative<JsonObject>(data_); }

  // Only for numbers.
  JsonNumberKind number_kind() const;

  // Accessors; each asserts the kind (check it first).
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_float() const { return std::get<double>(data_); }
  // Any number converted to the nearest double.
  double to_double() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(data_); }
  JsonArray& as_array() { return std::get<JsonArray>(data_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(data_); }
  JsonObject& as_object() { return std::get<JsonObject>(data_); }

  // The raw storage, for a std::visit over every case.
  using Storage = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double,
                               std::string, JsonArray, JsonObject>;
  const Storage& storage() const { return data_; }

  // Integers compare by value whatever their kind (unsigned 5 equals signed 5); a float
  // never equals an integer.
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  Storage data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;

  friend bool operator==(const JsonMember& a, const JsonMember& b) {
    return a.key == b.key && a.value == b.value;
  }
};

// Defined here, where JsonMember is complete.
inline JsonObject::JsonObject() = default;
inline JsonObject::~JsonObject() = default;
inline JsonObject::JsonObject(const JsonObject&) = default;
inline JsonObject::JsonObject(JsonObject&&) noexcept = default;
inline JsonObject& JsonObject::operator=(const JsonObject&) = default;
inline JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
inline bool JsonObject::contains(std::string_view key) const { return find(key) != nullptr; }
inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }
inline JsonObject::iterator JsonObject::begin() { return members_.begin(); }
inline JsonObject::iterator JsonObject::end() { return members_.end(); }

// Calls `fn(std::string&)` on every text of the tree, at any depth; keys are not texts.
template <typename Fn>
void for_each_text(JsonValue& value, const Fn& fn) {
  if (value.is_string()) {
    fn(value.as_string());
  } else if (value.is_array()) {
    for (JsonValue& element : value.as_array()) for_each_text(element, fn);
  } else if (value.is_object()) {
    for (JsonMember& member : value.as_object()) for_each_text(member.value, fn);
  }
}

}  // namespace halvion
