/*
 * Keeps an object as a vector of members in strictly ascending key order, so a lookup is a binary
 * search and iteration is already sorted. The functions that change the vector leave that order
 * intact, and find depends on it. The value half maps the stored alternative to a kind and
 * compares values; object and value equality call each other down the tree.
 */
#include "records/json/json_value.h"

#include <algorithm>
#include <cassert>

namespace halvion {
namespace {

// std::string_view compares through char_traits<char>, which compares as unsigned char:
// exactly the byte order the tree promises.
struct MemberKeyLess {
  bool operator()(const JsonMember& m, std::string_view key) const { return m.key < key; }
  bool operator()(std::string_view key, const JsonMember& m) const { return key < m.key; }
  bool operator()(const JsonMember& a, const JsonMember& b) const { return a.key < b.key; }
};

}  // namespace

// With keys a and c, setting d appends, setting c overwrites in place, and setting b shifts c
// along. Adding a member may move the others, so pointers from find must not be kept across it.
void JsonObject::set(std::string key, JsonValue value) {
  // Appending in order is the common case (readers and record writers emit sorted keys).
  if (members_.empty() || members_.back().key < key) {
    members_.push_back(JsonMember{std::move(key), std::move(value)});
    return;
  }
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key),
                             MemberKeyLess{});
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
    return;
  }
  members_.insert(it, JsonMember{std::move(key), std::move(value)});
}

const JsonValue* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, MemberKeyLess{});
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

JsonValue* JsonObject::find(std::string_view key) {
  // as_const selects the const overload; without it this would call itself forever. Casting const
  // away is allowed because this object is not const.
  return const_cast<JsonValue*>(std::as_const(*this).find(key));
}

bool JsonObject::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, MemberKeyLess{});
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

JsonObject JsonObject::from_members(std::vector<JsonMember> members) {
  JsonObject object;
  if (!std::is_sorted(members.begin(), members.end(), MemberKeyLess{})) {
    if (members.size() <= 32) {
      // Records have a few dozen keys at most: a stable insertion sort in place, without
      // the temporary buffer std::stable_sort takes.
      for (std::size_t i = 1; i < members.size(); ++i) {
        // Strict comparison leaves equal keys in input order, which the pass below needs to let
        // the later one win.
        if (!(members[i].key < members[i - 1].key)) continue;
        JsonMember moving = std::move(members[i]);
        std::size_t j = i;
        for (; j > 0 && moving.key < members[j - 1].key; --j) members[j] = std::move(members[j - 1]);
        members[j] = std::move(moving);
      }
    } else {
      std::stable_sort(members.begin(), members.end(), MemberKeyLess{});
    }
  }
  // After the stable sort repeated keys stand together in text order; keep the last.
  std::size_t out = 0;
  // b1 a2 b3 c4 a5, sorted to a2 a5 b1 b3 c4, becomes a5 b3 c4. out counts the members kept so
  // far, and members[out - 1] is the last of them.
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (out > 0 && members[out - 1].key == members[i].key) {
      members[out - 1].value = std::move(members[i].value);
    } else {
      // A member already in place is skipped, since moving a string onto itself may lose its text.
      if (out != i) members[out] = std::move(members[i]);
      ++out;
    }
  }
  members.resize(out);
  object.members_ = std::move(members);
  return object;
}

bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

// The case numbers are positions in Storage, so reordering its alternatives means changing them
// here.
JsonKind JsonValue::kind() const {
  switch (data_.index()) {
    case 0: return JsonKind::null;
    case 1: return JsonKind::boolean;
    case 2:
    case 3:
    case 4: return JsonKind::number;
    case 5: return JsonKind::string;
    case 6: return JsonKind::array;
    default: return JsonKind::object;
  }
}

bool JsonValue::is_number() const { return kind() == JsonKind::number; }

JsonNumberKind JsonValue::number_kind() const {
  assert(is_number());
  if (std::holds_alternative<std::uint64_t>(data_)) return JsonNumberKind::unsigned_integer;
  if (std::holds_alternative<std::int64_t>(data_)) return JsonNumberKind::signed_integer;
  return JsonNumberKind::floating;
}

double JsonValue::to_double() const {
  if (auto* u = std::get_if<std::uint64_t>(&data_)) return static_cast<double>(*u);
  if (auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
  return std::get<double>(data_);
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  const auto* au = std::get_if<std::uint64_t>(&a.data_);
  const auto* ai = std::get_if<std::int64_t>(&a.data_);
  const auto* bu = std::get_if<std::uint64_t>(&b.data_);
  const auto* bi = std::get_if<std::int64_t>(&b.data_);
  // The sign is tested before the cast, because -1 would turn into 2^64 - 1 and equal that
  // unsigned value. Other pairs go to the variant's own comparison, which needs matching
  // alternatives, so 5 and 5.0 differ.
  if (au && bi) return *bi >= 0 && static_cast<std::uint64_t>(*bi) == *au;
  if (ai && bu) return *ai >= 0 && static_cast<std::uint64_t>(*ai) == *bu;
  return a.data_ == b.data_;
}

}  // namespace halvion
