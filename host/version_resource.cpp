// SPDX-License-Identifier: MIT
#include "host/version_resource.h"

#include <cstring>
#include <stdexcept>

namespace jek::host {
namespace {

// One node of the resource's tree: length, value length, type, key, value, children.
struct Node {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  uint16_t type = 0;
  std::wstring key;
  const uint8_t* value = nullptr;
  std::size_t value_bytes = 0;
  const uint8_t* children = nullptr;
};

uint16_t Word16(const uint8_t* p) noexcept {
  uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Rounds up the offset from the start of the block, not the address itself: offset 38 becomes 40,
// and 40 stays.
const uint8_t* Align4(const uint8_t* origin, const uint8_t* p) noexcept {
  return origin + ((p - origin + 3) & ~std::ptrdiff_t{3});
}

// Stops at a NUL or at the last whole unit before `end`, so a text without a terminator ends with
// its node.
std::wstring WideAt(const uint8_t* p, const uint8_t* end) {
  std::wstring text;
  for (; p + 1 < end; p += 2) {
    const uint16_t c = Word16(p);
    if (c == 0) break;
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

// Parses the node at `p` within [origin, limit); false when it does not fit.
bool ParseNode(const uint8_t* origin, const uint8_t* p, const uint8_t* limit, Node* node) {
  if (limit - p < 6) return false;
  const uint16_t length = Word16(p);
  const uint16_t value_length = Word16(p + 2);
  if (length < 6 || length > limit - p) return false;
  node->begin = p;
  node->end = p + length;
  node->type = Word16(p + 4);
  node->key = WideAt(p + 6, node->end);
  // The 1 is the key's terminator: for a node at offset 0 with an 11-character key, 6 + 12 * 2 =
  // 30, and the value starts at 32.
  const uint8_t* after_key = p + 6 + (node->key.size() + 1) * 2;
  node->value = Align4(origin, after_key);
  // Text values count their length in characters, binary ones in bytes.
  node->value_bytes = node->type == 1 ? std::size_t{value_length} * 2 : value_length;
  node->children = Align4(origin, node->value + node->value_bytes);
  // Padding or a wrong value length can carry these past the node; moved back to its end, they
  // stand for an empty value and no children.
  if (node->value > node->end) node->value = node->end;
  if (node->children > node->end) node->children = node->end;
  return true;
}

// A node that does not parse ends the list, and those before it are kept. A parsed node is at
// least 6 bytes long, so the loop moves forward.
std::vector<Node> Children(const uint8_t* origin, const Node& parent) {
  std::vector<Node> nodes;
  for (const uint8_t* p = parent.children; p < parent.end;) {
    Node child;
    if (!ParseNode(origin, p, parent.end, &child)) break;
    nodes.push_back(child);
    p = Align4(origin, child.end);
  }
  return nodes;
}

std::vector<uint8_t> LoadBlock(const std::wstring& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) throw std::runtime_error("the file has no version resource");
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
    throw std::runtime_error("the version resource cannot be read");
  }
  return block;
}

}  // namespace

VersionResource ReadVersionResource(const std::wstring& path) {
  std::vector<uint8_t> block = LoadBlock(path);
  VersionResource resource;

  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", &value, &length) || length < sizeof resource.fixed) {
    throw std::runtime_error("the version resource has no fixed part");
  }
  std::memcpy(&resource.fixed, value, sizeof resource.fixed);
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
    const auto* words = static_cast<const uint8_t*>(value);
    // A translation is two 16-bit words, language then code page: 8 bytes give two pairs, and a
    // rest shorter than 4 bytes is ignored.
    for (UINT i = 0; i + 4 <= length; i += 4) {
      resource.translations.emplace_back(Word16(words + i), Word16(words + i + 2));
    }
  }

  const uint8_t* origin = block.data();
  Node root;
  // The size GetFileVersionInfoSizeW gives includes room Windows keeps for
  // itself; the tree ends where its root says.
  if (!ParseNode(origin, origin, origin + block.size(), &root)) return resource;
  for (const Node& info : Children(origin, root)) {
    if (info.key != L"StringFileInfo") continue;
    for (const Node& table : Children(origin, info)) {
      resource.table_key = table.key;
      for (const Node& entry : Children(origin, table)) {
        // The text is bounded by the entry's end, not by its stated value length.
        resource.strings.emplace_back(entry.key, WideAt(entry.value, entry.end));
      }
      // Only the first string table is read; tables for further languages are left out.
      return resource;
    }
  }
  return resource;
}

bool QueryVersionString(const std::wstring& path, const std::wstring& table_key,
                        const std::wstring& key, std::wstring* value) {
  std::vector<uint8_t> block = LoadBlock(path);
  void* found = nullptr;
  UINT length = 0;
  const std::wstring query = L"\\StringFileInfo\\" + table_key + L"\\" + key;
  if (!VerQueryValueW(block.data(), query.c_str(), &found, &length)) return false;
  const auto* text = static_cast<const wchar_t*>(found);
  // For a string the length counts characters and may include the terminator, which the loop
  // leaves out.
  std::size_t n = 0;
  while (n < length && text[n] != 0) ++n;
  value->assign(text, n);
  return true;
}

}  // namespace jek::host
