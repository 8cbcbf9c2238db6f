// A small JSON reader for the vectors file: objects keep their member order.
#ifndef QVX_HOST_TESTS_JSON_H
#define QVX_HOST_TESTS_JSON_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvx_host_test {

class Json {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  // Null on malformed text, with *error saying where.
  static std::unique_ptr<Json> Parse(const std::string& text, std::string* error);

  Type type() const { return type_; }
  bool is(Type t) const { return type_ == t; }
  bool boolean() const { return boolean_; }
  double number() const { return number_; }
  const std::string& string() const { return string_; }
  const std::vector<std::unique_ptr<Json>>& items() const { return items_; }
  const std::vector<std::pair<std::string, std::unique_ptr<Json>>>& members() const { return members_; }

  // The member of an object, or null (also for non-objects).
  const Json* find(const std::string& key) const;
  bool has(const std::string& key) const { return find(key) != nullptr; }
  // The member's string, or "" when absent or not a string.
  std::string text(const std::string& key) const;
  // The member's number as an int, or fallback.
  int integer(const std::string& key, int fallback = 0) const;

 private:
  friend class JsonParser;
  Type type_ = Type::kNull;
  bool boolean_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<std::unique_ptr<Json>> items_;
  std::vector<std::pair<std::string, std::unique_ptr<Json>>> members_;
};

}  // namespace qvx_host_test

#endif
