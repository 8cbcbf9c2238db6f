/*
 * Builds a tree of labelled values and renders it as aligned text or as JSON. Each adding method
 * appends a child and hands back a reference to it, so a caller fills a group through what
 * AddGroup returned. Both renderers walk the children recursively in insertion order and append to
 * a single string; text uses the labels, JSON the keys. The text form prints the root's children
 * only, not its own label or value.
 */
#include "report.h"

#include <cstdio>

namespace qvxtool {

// The reference points into the children vector, so adding another child to the same parent can
// reallocate and leave it dangling.
Node& Node::Add(const std::string& k, const std::string& l, const std::string& v) {
  Node n;
  n.key = k;
  n.label = l;
  n.value = v;
  children.push_back(std::move(n));
  return children.back();
}

Node& Node::AddNumber(const std::string& k, const std::string& l, long long v) {
  Node& n = Add(k, l, std::to_string(v));
  n.isNumber = true;
  return n;
}

Node& Node::AddGroup(const std::string& k, const std::string& l) { return Add(k, l, std::string()); }

Node& Node::AddList(const std::string& k, const std::string& l) {
  Node& n = Add(k, l, std::string());
  n.isList = true;
  return n;
}

Node& Node::AddItem(const std::string& v) {
  Node n;
  n.value = v;
  children.push_back(std::move(n));
  return children.back();
}

namespace {

// Counts code points by skipping continuation bytes (10xxxxxx): a two-byte Cyrillic letter adds 1,
// so padding follows characters and not bytes.
size_t Utf8Width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void Text(const Node& node, int depth, std::string* out) {
  size_t width = 0;
  for (const Node& c : node.children) width = std::max(width, Utf8Width(c.label));
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  int index = 0;
  for (const Node& c : node.children) {
    if (node.isList) {
      // Leaf items advance the number too, so an unnamed third item is headed #3.
      ++index;
      if (c.children.empty()) {
        *out += indent + "- " + c.value + "\n";
      } else {
        *out += indent + "- " + (c.value.empty() ? "#" + std::to_string(index) : c.value) + "\n";
        Text(c, depth + 1, out);
      }
      continue;
    }
    std::string pad(width - Utf8Width(c.label), ' ');
    if (c.children.empty() && !c.isList) {
      *out += indent + c.label + pad + "  " + c.value + "\n";
    } else {
      *out += indent + c.label + (c.value.empty() ? "" : pad + "  " + c.value) + "\n";
      Text(c, depth + 1, out);
    }
  }
}

std::string Quote(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': q += "\\\""; break;
      case '\\': q += "\\\\"; break;
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          q += buf;
        } else {
          q += static_cast<char>(c);
        }
    }
  }
  return q + "\"";
}

void Json(const Node& node, std::string* out) {
  if (node.isList) {
    *out += "[";
    for (size_t i = 0; i < node.children.size(); ++i) {
      if (i) *out += ",";
      const Node& c = node.children[i];
      if (c.children.empty()) {
        *out += c.isNumber ? c.value : Quote(c.value);
      } else {
        Json(c, out);
      }
    }
    *out += "]";
    return;
  }
  if (node.children.empty()) {
    *out += node.isNumber ? node.value : Quote(node.value);
    return;
  }
  *out += "{";
  bool first = true;
  // A node with both a value and children keeps its value under an extra "value" member.
  if (!node.value.empty()) {
    *out += "\"value\":" + Quote(node.value);
    first = false;
  }
  for (const Node& c : node.children) {
    if (!first) *out += ",";
    first = false;
    *out += Quote(c.key) + ":";
    Json(c, out);
  }
  *out += "}";
}

}  // namespace

std::string RenderText(const Node& root) {
  std::string out;
  Text(root, 0, &out);
  return out;
}

std::string RenderJson(const Node& root) {
  std::string out;
  Json(root, &out);
  return out + "\n";
}

}  // namespace qvxtool
