#pragma once
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/Button.h"
#include "platform/LayoutError.h"
#include "platform/LayoutValues.h"
#include "platform/Node.h"

namespace lx {

// Screen and popup templates: JSON files "<Directory>/<Name>.json" (docs/layout-templates.md).
// Each file is read and parsed once and cached; every instantiation builds a fresh tree.
//
// Ownership: Instantiate always attaches the new tree, to `parent` or else to the scene root,
// so the tree owns it and Node::Destroy ends it. Build hands a detached tree to the caller.
class Layout {
public:
    static Node* Instantiate(const std::string& name, Node* parent = nullptr);
    static std::unique_ptr<Node> Build(const std::string& name);  // root named "<name>(Clone)"
    static LayoutValues Values(const std::string& name);
    static bool Exists(const std::string& name);

    // Default: "<assets>/layouts". Tests point it at their fixtures; clears the cache.
    static void SetDirectory(const std::string& dir);
    static std::string Directory();
    static std::string FileFor(const std::string& name) { return Directory() + "/" + name + ".json"; }
    static void ClearCache();

    // Binding helpers behind lx::Bind.
    static Node* FindBound(Node* root, const std::string& name);
    [[noreturn]] static void MissingComponent(Node* root, Node* node, const std::string& typeName);
};

// A controller's field bound by node name: the first descendant of that name (breadth first)
// and its component T (or the node itself for T = Node). Throws LayoutError naming the file
// and the missing node or component.
template <class T> T* Bind(Node* root, const std::string& name) {
    Node* n = Layout::FindBound(root, name);
    if constexpr (std::is_same_v<T, Node>) {
        return n;
    } else {
        if (auto* c = n->GetComponent<T>()) return c;
        Layout::MissingComponent(root, n, typeid(T).name());
    }
}

// A controller's button bound by node name to one of its member functions, which its clicks call.
template <class C> Button* BindClick(Node* root, const std::string& name, C* self, void (C::*fn)()) {
    Button* b = Bind<Button>(root, name);
    b->onClick.AddListener([self, fn] { (self->*fn)(); });
    return b;
}

}  // namespace lx
