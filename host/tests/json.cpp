/*
 * Turns JSON text into a tree of Json nodes by recursive descent, and looks members up in the
 * finished tree. Document asks Value for one value, and Value calls itself for what objects and
 * arrays hold. They share one cursor, pos_, and one error string; once that string is set the
 * levels unwind, the partial tree is dropped and the caller gets null. The lookups lean on find,
 * which treats a missing key and a non-object alike.
 */
#include "json.h"

#include <stdlib.h>

namespace qvx_host_test {

class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : s_(text) {}

  std::unique_ptr<Json> Document(std::string* error) {
    std::unique_ptr<Json> value = Value();
    Space();
    if (value && pos_ != s_.size()) Fail("text after the value");
    if (!error_.empty()) {
      // pos_ is where the parser stopped, not where the bad value began: "[1 2]" gives "expected ]
      // at offset 3".
      if (error) *error = error_ + " at offset " + std::to_string(pos_);
      return nullptr;
    }
    return value;
  }

 private:
  void Fail(const char* what) {
    // The first reason wins. A non-empty error_ is also the failure flag that Value and Document
    // test.
    if (error_.empty()) error_ = what;
  }
  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    Space();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    // compare stops at the end of the text, so "tru" is just unequal. What follows the word is not
    // looked at; the x in "nullx" is refused by the enclosing level or by Document.
    if (s_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }

  std::unique_ptr<Json> Value() {
    // Bounds the recursion: 64 open levels pass, the 65th fails. depth_ stays raised on this
    // return, as the error ends the parse.
    if (++depth_ > 64) {
      Fail("nested too deeply");
      return nullptr;
    }
    std::unique_ptr<Json> v(new Json());
    Space();
    if (pos_ >= s_.size()) {
      Fail("unexpected end");
    } else if (s_[pos_] == '{') {
      ++pos_;
      v->type_ = Json::Type::kObject;
      // The empty object is settled here, so a member must follow a comma: {"a":1,} ends in "bad
      // member".
      if (!Take('}')) {
        do {
          // String does not skip blanks itself.
          Space();
          std::string key;
          if (!String(&key) || !Take(':')) {
            Fail("bad member");
            break;
          }
          std::unique_ptr<Json> item = Value();
          if (!item) break;
          // Repeated keys are kept in order.
          v->members_.emplace_back(std::move(key), std::move(item));
        } while (Take(','));
        if (error_.empty() && !Take('}')) Fail("expected }");
      }
    } else if (s_[pos_] == '[') {
      ++pos_;
      v->type_ = Json::Type::kArray;
      if (!Take(']')) {
        do {
          std::unique_ptr<Json> item = Value();
          if (!item) break;
          v->items_.push_back(std::move(item));
        } while (Take(','));
        if (error_.empty() && !Take(']')) Fail("expected ]");
      }
    } else if (s_[pos_] == '"') {
      v->type_ = Json::Type::kString;
      if (!String(&v->string_)) Fail("bad string");
    } else if (Word("true")) {
      v->type_ = Json::Type::kBool;
      v->boolean_ = true;
    } else if (Word("false")) {
      v->type_ = Json::Type::kBool;
    } else if (Word("null")) {
      v->type_ = Json::Type::kNull;
    } else {
      // c_str() ends in a null, which stops strtod at the end of the text.
      const char* start = s_.c_str() + pos_;
      char* end = nullptr;
      v->number_ = strtod(start, &end);
      if (end == start) {
        Fail("unexpected character");
      } else {
        v->type_ = Json::Type::kNumber;
        pos_ += static_cast<size_t>(end - start);
      }
    }
    --depth_;
    return error_.empty() ? std::move(v) : nullptr;
  }

  // Four hex digits reach 0xFFFF at most, so three bytes suffice. 0x456 takes two: 0xC0 | 0x11 and
  // 0x80 | 0x16, that is D1 96.
  void Utf8(std::string* out, unsigned code) {
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // At an opening quote.
  bool String(std::string* out) {
    if (pos_ >= s_.size() || s_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      char e = s_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': *out += e; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          if (pos_ + 4 > s_.size()) return false;
          char* end = nullptr;
          std::string hex = s_.substr(pos_, 4);
          unsigned code = static_cast<unsigned>(strtoul(hex.c_str(), &end, 16));
          // strtoul has to use up the four characters; on "12G4" it stops after two.
          if (end != hex.c_str() + 4) return false;
          pos_ += 4;
          Utf8(out, code);  // surrogate pairs are not joined; the vectors have none
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // A reference, so the text must outlive the parser.
  const std::string& s_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

std::unique_ptr<Json> Json::Parse(const std::string& text, std::string* error) {
  return JsonParser(text).Document(error);
}

const Json* Json::find(const std::string& key) const {
  for (const auto& member : members_) {
    // With repeated keys the first one is returned. The pointer belongs to the tree and dies with
    // it.
    if (member.first == key) return member.second.get();
  }
  return nullptr;
}

std::string Json::text(const std::string& key) const {
  const Json* v = find(key);
  return v && v->is(Type::kString) ? v->string() : std::string();
}

int Json::integer(const std::string& key, int fallback) const {
  const Json* v = find(key);
  // The cast drops the fraction: 3.9 becomes 3.
  return v && v->is(Type::kNumber) ? static_cast<int>(v->number()) : fallback;
}

}  // namespace qvx_host_test
