// What qvx prints: a tree of labelled values, rendered as aligned text or as JSON.
#ifndef QVX_TOOL_REPORT_H
#define QVX_TOOL_REPORT_H

#include <string>
#include <vector>

namespace qvxtool {

struct Node {
  std::string key;    // JSON member name
  std::string label;  // text label
  std::string value;  // a leaf's text (UTF-8)
  bool isList = false;
  bool isNumber = false;  // JSON: written without quotes
  std::vector<Node> children;

  Node& Add(const std::string& key, const std::string& label, const std::string& value);
  Node& AddNumber(const std::string& key, const std::string& label, long long value);
  Node& AddGroup(const std::string& key, const std::string& label);
  Node& AddList(const std::string& key, const std::string& label);
  // An item of a list node.
  Node& AddItem(const std::string& value = std::string());
};

std::string RenderText(const Node& root);
std::string RenderJson(const Node& root);

}  // namespace qvxtool

#endif
