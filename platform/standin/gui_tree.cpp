// The stand-in's tree view: items with their text under a parent item, and the selection.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;
using sw::handle_of;
using sw::id_of;

sw::State& ws() { return sw::state(); }

// Linear search over the window's flat node list, so the caller must already hold the
// window-system mutex. Returns null when no node has that handle.
const sw::TreeNode* node_locked(const sw::Window& tree, std::uintptr_t item) {
  for (const sw::TreeNode& node : tree.tree)
    if (node.handle == item) return &node;
  return nullptr;
}

// Builds the nested view recursively: each node whose parent equals `parent` becomes an entry
// holding its own children. Parent 0 is the root, so top-level items are those inserted with a
// null parent. Order follows insertion order.
std::vector<stand_in::TreeView> children_locked(const sw::Window& tree, std::uintptr_t parent) {
  std::vector<stand_in::TreeView> views;
  for (const sw::TreeNode& node : tree.tree)
    if (node.parent == parent) views.push_back({handle_of(node.handle), node.text, children_locked(tree, node.handle)});
  return views;
}

// Depth-first and pre-order: an item is checked before its children, so the first match in
// insertion order wins.
plat::TreeItem find_in(const std::vector<stand_in::TreeView>& items, const std::string& text) {
  for (const stand_in::TreeView& item : items) {
    if (item.text == text) return item.item;
    if (plat::TreeItem inner = find_in(item.children, text)) return inner;
  }
  return nullptr;
}

}  // namespace

namespace stand_in {

// Takes a snapshot under the lock; an unknown window gives an empty list.
std::vector<TreeView> tree_items(plat::WindowHandle tree) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(tree);
  return found != nullptr ? children_locked(*found, 0) : std::vector<TreeView>{};
}

plat::TreeItem tree_selected(plat::WindowHandle tree) { return plat::tree_selection(tree); }

// Searches the returned snapshot, so the mutex is no longer held during the search.
plat::TreeItem tree_find(plat::WindowHandle tree, const std::string& text) { return find_in(tree_items(tree), text); }

}  // namespace stand_in

namespace plat {

TreeItem tree_insert(WindowHandle tree, TreeItem parent, const char* text) {
  std::lock_guard lock(ws().mutex);
  sw::Window* found = sw::find_locked(tree);
  // A non-null parent must already belong to this tree. Otherwise nothing is added and null comes
  // back.
  if (found == nullptr || (parent != nullptr && node_locked(*found, id_of(parent)) == nullptr)) return nullptr;
  std::uintptr_t item = sw::next_handle_locked();
  found->tree.push_back({item, id_of(parent), text});
  return handle_of(item);
}

TreeItem tree_selection(WindowHandle tree) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(tree);
  return found != nullptr ? handle_of(found->tree_selected) : nullptr;
}

bool tree_item_text(WindowHandle tree, TreeItem item, char* out, u32 size) {
  // A zero size leaves no room even for the terminator, so out is left untouched.
  if (size == 0) return false;
  // Clears out first, so a failed lookup still leaves an empty string.
  out[0] = '\0';
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(tree);
  const sw::TreeNode* node = found != nullptr ? node_locked(*found, id_of(item)) : nullptr;
  if (node == nullptr) return false;
  // Truncates to size - 1 bytes: text "Ladder" (6 bytes) with size 4 copies "Lad" plus the
  // terminator.
  std::size_t n = std::min<std::size_t>(node->text.size(), size - 1);
  std::memcpy(out, node->text.data(), n);
  out[n] = '\0';
  return true;
}

}  // namespace plat
