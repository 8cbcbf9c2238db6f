// A structure-aware mutator for DER inputs.
//
// Byte mutations of a certificate almost always break an outer length, so the decoder stops
// at the first header. This mutator parses the input into a tree of TLVs (descending into
// constructed values and into OCTET STRING and BIT STRING contents that hold whole TLVs),
// changes the tree (leaf bytes, delete, duplicate, swap, retag, wrap in an EXPLICIT tag,
// unwrap, splice a subtree, odd length forms) and writes it back with the lengths fixed, so
// most mutants reach deep into the decoders. Inputs that are not DER, and a share of the
// others, go to libFuzzer's own byte mutations with the DER dictionary.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Bytes = std::vector<uint8_t>;

// How a node's length octets are written.
enum class LengthForm : uint8_t {
  kMinimal,
  kLongWithZeros,  // 84 00 00 00 nn: accepted, not DER
  kOneMore,        // claims one octet more than there is
  kOneLess,
  kHuge,           // 84 FF FF FF FF
  kIndefinite,     // 80
  kFiveOctets,     // 85 00 00 00 00 nn
};

struct Node {
  uint8_t id = 0;
  // Encapsulating primitives (OCTET STRING, BIT STRING) keep their own id but hold children;
  // a BIT STRING's content starts with the unused-bits octet.
  bool hasChildren = false;
  bool bitPrefix = false;
  LengthForm form = LengthForm::kMinimal;
  Bytes content;  // leaves only
  std::vector<Node> children;
};

constexpr int kMaxDepth = 48;
constexpr size_t kMaxNodes = 4096;

struct Parser {
  size_t nodes = 0;

  // Reads exactly [data, data + size) as a list of TLVs.
  bool ParseList(const uint8_t* data, size_t size, int depth, std::vector<Node>* out) {
    size_t pos = 0;
    while (pos < size) {
      size_t used = 0;
      Node node;
      if (!ParseOne(data + pos, size - pos, depth, &node, &used)) return false;
      out->push_back(std::move(node));
      pos += used;
    }
    return true;
  }

  bool ParseOne(const uint8_t* data, size_t size, int depth, Node* node, size_t* used) {
    if (size < 2 || ++nodes > kMaxNodes || depth > kMaxDepth) return false;
    uint8_t id = data[0];
    size_t header = 2;
    size_t length = data[1];
    if (length & 0x80) {
      size_t n = length & 0x7F;
      if (n == 0 || n > 4 || size < 2 + n) return false;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = (length << 8) | data[2 + i];
      header += n;
    }
    if (length > size - header) return false;
    const uint8_t* content = data + header;
    node->id = id;
    *used = header + length;
    if (id & 0x20) {
      std::vector<Node> children;
      if (ParseList(content, length, depth + 1, &children)) {
        node->hasChildren = true;
        node->children = std::move(children);
        return true;
      }
    } else if ((id == 0x04 && length >= 2) || (id == 0x03 && length >= 3 && content[0] == 0)) {
      // Encapsulated TLVs, when the whole content reads as TLVs (a constructed one first).
      size_t skip = id == 0x03 ? 1 : 0;
      std::vector<Node> children;
      size_t saved = nodes;
      if ((content[skip] & 0x20) && ParseList(content + skip, length - skip, depth + 1, &children)) {
        node->hasChildren = true;
        node->bitPrefix = skip == 1;
        node->children = std::move(children);
        return true;
      }
      nodes = saved;
    }
    node->content.assign(content, content + length);
    return true;
  }
};

void WriteLength(size_t length, LengthForm form, Bytes* out) {
  switch (form) {
    case LengthForm::kIndefinite:
      out->push_back(0x80);
      return;
    case LengthForm::kHuge:
      out->insert(out->end(), {0x84, 0xFF, 0xFF, 0xFF, 0xFF});
      return;
    case LengthForm::kLongWithZeros:
      out->insert(out->end(), {0x84, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
      return;
    case LengthForm::kFiveOctets:
      out->insert(out->end(), {0x85, 0x00, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
      return;
    case LengthForm::kOneMore:
      ++length;
      break;
    case LengthForm::kOneLess:
      if (length > 0) --length;
      break;
    case LengthForm::kMinimal:
      break;
  }
  if (length < 0x80) {
    out->push_back(static_cast<uint8_t>(length));
    return;
  }
  int n = length > 0xFFFFFF ? 4 : length > 0xFFFF ? 3 : length > 0xFF ? 2 : 1;
  out->push_back(static_cast<uint8_t>(0x80 | n));
  for (int i = n - 1; i >= 0; --i) out->push_back(static_cast<uint8_t>(length >> (8 * i)));
}

void Write(const Node& node, Bytes* out);

void WriteList(const std::vector<Node>& list, Bytes* out) {
  for (const Node& n : list) Write(n, out);
}

void Write(const Node& node, Bytes* out) {
  Bytes content;
  if (node.hasChildren) {
    if (node.bitPrefix) content.push_back(0);
    WriteList(node.children, &content);
  } else {
    content = node.content;
  }
  out->push_back(node.id);
  WriteLength(content.size(), node.form, out);
  out->insert(out->end(), content.begin(), content.end());
}

// A place in the tree: a list and an index into it.
struct Place {
  std::vector<Node>* list;
  size_t index;
  Node& node() const { return (*list)[index]; }
};

void Collect(std::vector<Node>* list, std::vector<Place>* out) {
  for (size_t i = 0; i < list->size(); ++i) {
    out->push_back(Place{list, i});
    if ((*list)[i].hasChildren) Collect(&(*list)[i].children, out);
  }
}

// Identifier octets worth trying: the universal types, SEQUENCE and SET, context tags.
const uint8_t kIds[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0C, 0x13, 0x16, 0x17, 0x18, 0x1E,
                        0x30, 0x31, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x80, 0x81, 0x82, 0x83, 0x84,
                        0x86, 0x88, 0x1F, 0x3F, 0x00, 0xFF, 0x60, 0x40};

// Small complete TLVs to insert.
const Bytes kSmall[] = {
    {0x05, 0x00}, {0x02, 0x01, 0x00}, {0x02, 0x01, 0x80}, {0x01, 0x01, 0xFF}, {0x04, 0x00}, {0x30, 0x00}, {0x31, 0x00},
    {0x03, 0x01, 0x00}, {0x03, 0x02, 0x07, 0x80}, {0x06, 0x03, 0x55, 0x1D, 0x0F}, {0x0A, 0x01, 0x01},
    {0x17, 0x0D, '4', '9', '1', '2', '3', '1', '2', '3', '5', '9', '5', '9', 'Z'},
    {0x18, 0x0F, '2', '0', '1', '0', '1', '2', '2', '0', '1', '0', '0', '5', '0', '9', 'Z'},
    {0x0C, 0x02, 0xD0, 0x90}, {0x1E, 0x02, 0x04, 0x10}, {0xA0, 0x03, 0x02, 0x01, 0x02}, {0x80, 0x00},
};

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  // One change to the tree; false when nothing could be done.
  bool Change(std::vector<Node>* top, size_t maxSize) {
    std::vector<Place> places;
    Collect(top, &places);
    if (places.empty()) return false;
    Place at = places[Below(places.size())];
    Node& node = at.node();
    switch (Below(12)) {
      case 0:
      case 1: {  // leaf bytes through libFuzzer's mutations
        if (node.hasChildren) return false;
        size_t room = node.content.size() + 64;
        if (room > maxSize) room = maxSize;
        Bytes buffer(node.content);
        buffer.resize(room);
        size_t n = LLVMFuzzerMutate(buffer.data(), node.content.size(), room);
        buffer.resize(n);
        node.content = std::move(buffer);
        return true;
      }
      case 2:  // delete
        at.list->erase(at.list->begin() + static_cast<std::ptrdiff_t>(at.index));
        return true;
      case 3: {  // duplicate, sometimes many times (long SEQUENCE OF)
        Node copy = node;
        size_t times = Below(4) == 0 ? 1 + Below(64) : 1;
        at.list->insert(at.list->begin() + static_cast<std::ptrdiff_t>(at.index), times, copy);
        return true;
      }
      case 4: {  // swap with a sibling
        if (at.list->size() < 2) return false;
        size_t other = Below(at.list->size());
        std::swap((*at.list)[other], node);
        return true;
      }
      case 5: {  // retag
        uint8_t id = Below(3) == 0 ? static_cast<uint8_t>(node.id ^ (1u << Below(8))) : kIds[Below(sizeof(kIds))];
        if (node.hasChildren && !node.bitPrefix && node.id != 0x04) id |= 0x20;
        node.id = id;
        return true;
      }
      case 6: {  // wrap in [n] EXPLICIT or a SEQUENCE
        Node wrapper;
        const uint8_t wrappers[] = {0xA0, 0xA1, 0xA2, 0xA3, 0x30, 0x31};
        wrapper.id = wrappers[Below(sizeof(wrappers))];
        wrapper.hasChildren = true;
        wrapper.children.push_back(std::move(node));
        (*at.list)[at.index] = std::move(wrapper);
        return true;
      }
      case 7: {  // unwrap: the children take the node's place
        if (!node.hasChildren) return false;
        std::vector<Node> children = std::move(node.children);
        at.list->erase(at.list->begin() + static_cast<std::ptrdiff_t>(at.index));
        at.list->insert(at.list->begin() + static_cast<std::ptrdiff_t>(at.index), children.begin(), children.end());
        return true;
      }
      case 8: {  // a subtree from elsewhere over this node
        Node copy = places[Below(places.size())].node();
        (*at.list)[at.index] = std::move(copy);
        return true;
      }
      case 9: {  // an odd length form
        const LengthForm forms[] = {LengthForm::kLongWithZeros, LengthForm::kOneMore, LengthForm::kOneLess,
                                    LengthForm::kHuge, LengthForm::kIndefinite, LengthForm::kFiveOctets};
        node.form = forms[Below(sizeof(forms) / sizeof(forms[0]))];
        return true;
      }
      case 10: {  // insert a small TLV
        Parser p;
        const Bytes& small = kSmall[Below(sizeof(kSmall) / sizeof(kSmall[0]))];
        std::vector<Node> parsed;
        if (!p.ParseList(small.data(), small.size(), 0, &parsed)) return false;
        at.list->insert(at.list->begin() + static_cast<std::ptrdiff_t>(at.index + Below(2)), parsed[0]);
        return true;
      }
      default: {  // a leaf of a telling size: empty, one octet, around 127/128/256, large
        if (node.hasChildren) return false;
        const size_t sizes[] = {0, 1, 2, 4, 5, 8, 16, 17, 20, 32, 33, 64, 76, 77, 127, 128, 129, 152, 256, 1024};
        size_t n = sizes[Below(sizeof(sizes) / sizeof(sizes[0]))];
        uint8_t fill = Below(2) ? 0x00 : static_cast<uint8_t>(Below(256));
        node.content.resize(n, fill);
        return true;
      }
    }
  }

 private:
  std::minstd_rand rng_;
};

bool ParseInput(const uint8_t* data, size_t size, std::vector<Node>* top, Bytes* tail) {
  Parser p;
  size_t pos = 0;
  while (pos < size) {
    Node node;
    size_t used = 0;
    if (!p.ParseOne(data + pos, size - pos, 0, &node, &used)) break;
    top->push_back(std::move(node));
    pos += used;
  }
  tail->assign(data + pos, data + size);
  return !top->empty();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  Mutator m(seed);
  std::vector<Node> top;
  Bytes tail;
  if (m.Below(10) < 4 || !ParseInput(data, size, &top, &tail)) return LLVMFuzzerMutate(data, size, maxSize);
  size_t changes = 1 + m.Below(3);
  bool changed = false;
  for (size_t i = 0; i < changes; ++i) changed |= m.Change(&top, maxSize);
  if (!changed) return LLVMFuzzerMutate(data, size, maxSize);
  Bytes out;
  WriteList(top, &out);
  out.insert(out.end(), tail.begin(), tail.end());
  if (out.empty() || out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed) {
  // A subtree of the second input in place of a subtree of the first.
  Mutator m(seed);
  std::vector<Node> first, second;
  Bytes tail1, tail2;
  if (!ParseInput(data1, size1, &first, &tail1) || !ParseInput(data2, size2, &second, &tail2)) return 0;
  std::vector<Place> to, from;
  Collect(&first, &to);
  Collect(&second, &from);
  Place at = to[m.Below(to.size())];
  Node donor = from[m.Below(from.size())].node();
  if (m.Below(2)) {
    at.node() = std::move(donor);
  } else {
    at.list->insert(at.list->begin() + static_cast<std::ptrdiff_t>(at.index), std::move(donor));
  }
  Bytes result;
  WriteList(first, &result);
  result.insert(result.end(), tail1.begin(), tail1.end());
  if (result.size() > maxOutSize) return 0;
  memcpy(out, result.data(), result.size());
  return result.size();
}
