/*
 * Builds node trees from JSON templates. Load reads, checks and caches a file; Builder then walks
 * the JSON, creating a Node for a plain entry and, for an entry with a "template" key, patching a
 * copy of that template's root and building the copy in its place. Entries that move between files
 * carry a "$file" tag, so that an error can name the file they came from. Property helpers throw
 * LayoutError with a bare reason, and Fail adds the file and node path. Layout's static methods
 * wrap this and share the global cache and directory.
 */
#include "platform/Layout.h"

#include <cxxabi.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Paths.h"
#include "platform/Scene.h"

namespace lx {

using nlohmann::json;

namespace {

struct Template {
    std::string file;
    json root;
    // Stays null when the file has no "values" object.
    std::shared_ptr<const json> values;
};

std::string g_directory;  // empty: the assets' layouts folder
// Keyed by template name, not by path, so the entries only fit the current g_directory. The
// pointers are shared so that a template in use outlives a cleared cache.
std::map<std::string, std::shared_ptr<const Template>> g_cache;

[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& why) {
    throw LayoutError(file + ": node " + path + ": " + why);
}

std::shared_ptr<const Template> Load(const std::string& name) {
    if (auto it = g_cache.find(name); it != g_cache.end()) return it->second;
    std::string file = Layout::FileFor(name);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LayoutError(file + ": cannot open layout template \"" + name + "\"");
    std::stringstream ss;
    ss << in.rdbuf();
    auto t = std::make_shared<Template>();
    t->file = file;
    json doc;
    try {
        doc = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        throw LayoutError(file + ": bad JSON: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object())
        throw LayoutError(file + ": no \"root\" node object");
    // A misspelt key fails here instead of being silently ignored.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "root" && it.key() != "values" && it.key() != "comment")
            throw LayoutError(file + ": unknown top-level key \"" + it.key() + "\"");
    t->root = std::move(doc["root"]);
    if (doc.contains("values")) {
        if (!doc["values"].is_object()) throw LayoutError(file + ": \"values\" must be an object");
        t->values = std::make_shared<const json>(std::move(doc["values"]));
    }
    // Reached only after the checks above, so a file that failed is read again on the next call.
    g_cache[name] = t;
    return t;
}

// Name a template entry goes by: its "name", else its template's name.
std::string EntryName(const json& j) {
    // contains is false for anything but an object, so BuildNode can call this before it checks
    // the type; such an entry gets "Node".
    if (j.contains("name") && j["name"].is_string()) return j["name"].get<std::string>();
    if (j.contains("template") && j["template"].is_string()) return j["template"].get<std::string>();
    return "Node";
}

bool IsUnit(Vec2 v) { return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1; }

Vec2 AnchorVec(LayoutProps& p, const std::string& key, Vec2 def) {
    Vec2 v = p.Vec2Value(key, def);
    if (!IsUnit(v)) throw LayoutError("bad value for " + key + ": " + p.Get(key)->dump() + " (anchors and pivots lie in 0..1)");
    return v;
}

bool AnchorPreset(const std::string& s, Vec2& out) {
    static const std::map<std::string, Vec2> presets = {
        {"center", {0.5f, 0.5f}}, {"top", {0.5f, 1}}, {"bottom", {0.5f, 0}}, {"left", {0, 0.5f}},
        {"right", {1, 0.5f}}, {"top-left", {0, 1}}, {"top-right", {1, 1}}, {"bottom-left", {0, 0}},
        {"bottom-right", {1, 0}}};
    auto it = presets.find(s);
    if (it == presets.end()) return false;
    out = it->second;
    return true;
}

// Rect and activity keys of a node entry, in this order: stretch, anchor, rect, pos, size.
void ApplyNodeKeys(LayoutProps& p, Node& n) {
    // Keys that are absent leave the node as it is. BuildInstance depends on this when it applies
    // an instance's keys over those of the template root.
    if (const json* v = p.Get("active")) {
        if (!v->is_boolean()) throw LayoutError("bad true/false for active: " + v->dump());
        n.SetActive(v->get<bool>());
    }
    if (const json* v = p.Get("stretch")) {
        if (v->is_boolean()) {
            // A false value is accepted but does not undo a stretch made earlier.
            if (v->get<bool>()) n.StretchToParent();
        } else if (*v == "horizontal") {
            n.anchorMin.x = 0; n.anchorMax.x = 1; n.sizeDelta.x = 0;
        } else if (*v == "vertical") {
            n.anchorMin.y = 0; n.anchorMax.y = 1; n.sizeDelta.y = 0;
        } else {
            throw LayoutError("bad value for stretch: " + v->dump() + " (true, \"horizontal\" or \"vertical\")");
        }
    }
    if (const json* v = p.Get("anchor")) {
        Vec2 a;
        if (v->is_string()) {
            if (!AnchorPreset(v->get<std::string>(), a)) throw LayoutError("bad value for anchor: " + v->dump());
            n.pivot = a;  // a named edge or corner also pins the pivot there
        } else {
            a = AnchorVec(p, "anchor", {0.5f, 0.5f});
        }
        // Both anchors become one point, which replaces the anchors of a stretch given in the same
        // entry.
        n.anchorMin = n.anchorMax = a;
    }
    if (const json* r = p.Get("rect")) {
        LayoutProps rp(*r);
        try {
            n.anchorMin = AnchorVec(rp, "anchorMin", n.anchorMin);
            n.anchorMax = AnchorVec(rp, "anchorMax", n.anchorMax);
            // Compared after both are read, since either may come from the node rather than from
            // the entry.
            if (n.anchorMin.x > n.anchorMax.x || n.anchorMin.y > n.anchorMax.y)
                throw LayoutError("bad value for anchorMin: above anchorMax");
            n.pivot = AnchorVec(rp, "pivot", n.pivot);
            n.anchoredPosition = rp.Vec2Value("anchoredPosition", n.anchoredPosition);
            n.sizeDelta = rp.Vec2Value("sizeDelta", n.sizeDelta);
            n.localScale = rp.Vec2Value("scale", n.localScale);
            n.rotation = rp.Float("rotation", n.rotation);
            rp.RejectUnknown();
        } catch (const LayoutError& e) {
            throw LayoutError(std::string("rect: ") + e.what());
        }
    }
    // Read last, so these win over "rect": with sizeDelta [100, 50] there and size [200, 50] here,
    // sizeDelta ends as {200, 50}.
    n.anchoredPosition = p.Vec2Value("pos", n.anchoredPosition);
    n.sizeDelta = p.Vec2Value("size", n.sizeDelta);
}

void MergeProps(json& into, const json& from, const std::string& originFile) {
    // Replaces whole values key by key and keeps the others. The tag then covers the whole
    // component, so AddComponent reports an error in it under the overriding file.
    for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
    into["$file"] = originFile;
}

class Builder {
public:
    std::unique_ptr<Node> BuildNode(const json& j, std::string file, const std::string& parentPath,
                                    const std::string* nameOverride = nullptr) {
        std::string name = nameOverride ? *nameOverride : EntryName(j);
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        if (!j.is_object()) Fail(file, path, "a node must be an object, got " + j.dump());
        // file is this call's own copy, so the tag holds for the entry and its descendants but not
        // for its siblings.
        if (j.contains("$file")) file = j["$file"].get<std::string>();
        if (j.contains("template")) return BuildInstance(j, file, parentPath);
        if (j.contains("name") && (!j["name"].is_string() || j["name"].get<std::string>().empty() ||
                                   j["name"].get<std::string>().find('/') != std::string::npos))
            Fail(file, path, "bad name " + j["name"].dump());

        auto node = std::make_unique<Node>(name);
        LayoutProps p(j);
        p.MarkUsed("name");
        try {
            ApplyNodeKeys(p, *node);
        } catch (const LayoutError& e) {
            Fail(file, path, e.what());
        }
        // Components and children are built outside the try blocks because their errors already
        // carry a file and path; catching them here would add another prefix at each level.
        if (const json* comps = p.Get("components")) {
            if (!comps->is_array()) Fail(file, path, "components must be a list");
            for (auto& c : *comps) AddComponent(*node, c, file, path);
        }
        if (const json* kids = p.Get("children")) {
            if (!kids->is_array()) Fail(file, path, "children must be a list");
            for (auto& k : *kids) node->AddChild(BuildNode(k, file, path));
        }
        try {
            // Runs after the reads above have marked their keys, so what is left is unknown, for
            // example "overrides" on an entry without "template".
            p.RejectUnknown();
        } catch (const LayoutError& e) {
            Fail(file, path, e.what());
        }
        return node;
    }

private:
    void AddComponent(Node& node, const json& c, const std::string& nodeFile, const std::string& path) {
        std::string file = nodeFile;
        // An overridden or added component can come from another file than its node.
        if (c.is_object() && c.contains("$file")) file = c["$file"].get<std::string>();
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            Fail(file, path, "a component needs a \"type\": " + c.dump());
        std::string type = c["type"].get<std::string>();
        std::unique_ptr<Component> comp;
        try {
            comp = ComponentRegistry::Create(type, c);
        } catch (const LayoutError& e) {
            Fail(file, path, type + ": " + e.what());
        } catch (const std::exception& e) {
            Fail(file, path, type + ": " + e.what());
        }
        // Create can give null for two reasons, and Has tells a registered type whose factory made
        // nothing from an unknown type.
        if (!comp && ComponentRegistry::Has(type)) Fail(file, path, type + ": its factory made no component");
        if (!comp) Fail(file, path, "unknown component type \"" + type + "\"");
        node.AttachComponent(std::move(comp));
    }

    // Finds the entry at `parts` under a template entry and merges the override there; an
    // entry that is itself a template instance takes the rest of the path as its own override.
    void ApplyOverride(json& entry, const std::vector<std::string>& parts, size_t at, const json& ov,
                       const std::string& outerFile, const std::string& path, const std::string& key) {
        // With key "Panel/Row/Title" and Row a template instance, at is 2 on reaching Row, so
        // "Title" is stored in Row's own overrides. BuildInstance applies it when the build gets
        // to Row. An empty rest addresses the root of the instance.
        if (entry.contains("template")) {
            std::string rest;
            for (size_t i = at; i < parts.size(); ++i) rest += (rest.empty() ? "" : "/") + parts[i];
            json& target = entry["overrides"][rest];
            if (!target.is_object()) target = json::object();
            // Merged property by property, so a new value from outside wins while the other
            // properties already overridden for that component stay. A plain value such as
            // "active" is simply replaced.
            for (auto it = ov.begin(); it != ov.end(); ++it) {
                if (it.value().is_object()) {
                    json& t = target[it.key()];
                    if (!t.is_object()) t = json::object();
                    for (auto p = it.value().begin(); p != it.value().end(); ++p) t[p.key()] = p.value();
                } else {
                    target[it.key()] = it.value();
                }
            }
            return;
        }
        // The path is used up, so entry is the target. A key here is either "active" or the type
        // of a component that must already be there; with several of one type, the first takes the
        // override.
        if (at == parts.size()) {
            for (auto it = ov.begin(); it != ov.end(); ++it) {
                if (it.key() == "active") {
                    if (!it.value().is_boolean()) Fail(outerFile, path, "override \"" + key + "\": bad true/false for active");
                    entry["active"] = it.value();
                    continue;
                }
                if (!it.value().is_object())
                    Fail(outerFile, path, "override \"" + key + "\": " + it.key() + " must be an object of properties");
                bool found = false;
                if (entry.contains("components") && entry["components"].is_array())
                    for (auto& comp : entry["components"])
                        if (comp.is_object() && comp.value("type", "") == it.key()) {
                            MergeProps(comp, it.value(), outerFile);
                            found = true;
                            break;
                        }
                if (!found) Fail(outerFile, path, "override \"" + key + "\": no " + it.key() + " component there");
            }
            return;
        }
        // The first child with a matching name is taken, even if a later one shares it. A template
        // instance without a "name" matches by its template's name.
        if (entry.contains("children") && entry["children"].is_array())
            for (auto& child : entry["children"])
                if (child.is_object() && EntryName(child) == parts[at])
                    return ApplyOverride(child, parts, at + 1, ov, outerFile, path, key);
        Fail(outerFile, path, "override \"" + key + "\": no node \"" + parts[at] + "\" in the template");
    }

    std::unique_ptr<Node> BuildInstance(const json& j, const std::string& outerFile, const std::string& parentPath) {
        std::string instName = EntryName(j);
        std::string path = parentPath.empty() ? instName : parentPath + "/" + instName;
        if (!j["template"].is_string()) Fail(outerFile, path, "bad template " + j["template"].dump());
        std::string tname = j["template"].get<std::string>();
        // Build does not push its own template, so a loop from A to B and back is found one round
        // later: the stack holds B and A when B comes up again.
        for (auto& s : _stack)
            if (s == tname) Fail(outerFile, path, "template \"" + tname + "\" contains itself");
        // Tested before Load so that the message names the entry that asked for the template.
        if (!std::filesystem::exists(Layout::FileFor(tname)))
            Fail(outerFile, path, "missing template \"" + tname + "\" (no " + Layout::FileFor(tname) + ")");
        auto t = Load(tname);

        // A copy, because the cached template serves later builds and must not take on this
        // instance's changes.
        json merged = t->root;
        merged["$file"] = t->file;
        LayoutProps p(j);
        p.MarkUsed("template");
        p.MarkUsed("name");
        if (const json* ovs = p.Get("overrides")) {
            if (!ovs->is_object()) Fail(outerFile, path, "overrides must be an object");
            for (auto it = ovs->begin(); it != ovs->end(); ++it) {
                if (!it.value().is_object()) Fail(outerFile, path, "override \"" + it.key() + "\" must be an object");
                std::vector<std::string> parts;
                std::stringstream ss(it.key());
                // "Title", "./Title" and "/Title" therefore mean the same node, while "." gives no
                // parts and addresses the template's root.
                for (std::string part; std::getline(ss, part, '/');)
                    if (!part.empty() && part != ".") parts.push_back(part);
                ApplyOverride(merged, parts, 0, it.value(), outerFile, path, it.key());
            }
        }
        // Added components and children come from the outer file.
        for (const char* listKey : {"components", "children"}) {
            // Runs after the overrides, so override paths of this instance cannot reach entries
            // added here.
            if (const json* extra = p.Get(listKey)) {
                if (!extra->is_array()) Fail(outerFile, path, std::string(listKey) + " must be a list");
                json& list = merged[listKey];
                if (!list.is_array()) list = json::array();
                for (auto e : *extra) {
                    // An entry that already has a tag keeps it, since it was added by a file
                    // further out.
                    if (e.is_object() && !e.contains("$file")) e["$file"] = outerFile;
                    list.push_back(std::move(e));
                }
            }
        }
        // A throw during the build skips pop_back, so this relies on Build making a new Builder
        // for each call.
        _stack.push_back(tname);
        auto node = BuildNode(merged, t->file, parentPath, &instName);
        _stack.pop_back();
        // The instance's own rect and activity override the template root's.
        try {
            // If the template's root has size [300, 80] and the instance says [200, 80], the node
            // ends with 200 by 80; without a size it keeps 300 by 80.
            ApplyNodeKeys(p, *node);
            p.RejectUnknown();
        } catch (const LayoutError& e) {
            Fail(outerFile, path, e.what());
        }
        return node;
    }

    std::vector<std::string> _stack;
};

}  // namespace

std::string Layout::Directory() { return g_directory.empty() ? Paths::InAssets("layouts") : g_directory; }

void Layout::SetDirectory(const std::string& dir) {
    g_directory = dir;
    // Templates cached from the old directory would otherwise still be found under the same names.
    ClearCache();
}

void Layout::ClearCache() { g_cache.clear(); }

// Tells only that the template is cached or its file is there; Build can still throw on bad
// content.
bool Layout::Exists(const std::string& name) { return g_cache.count(name) || std::filesystem::exists(FileFor(name)); }

std::unique_ptr<Node> Layout::Build(const std::string& name) {
    auto t = Load(name);
    Builder b;
    auto root = b.BuildNode(t->root, t->file, "", &name);
    // Renamed after the build, so error paths start with the plain template name. BindPrefix later
    // strips the suffix to find the file again.
    root->SetName(name + "(Clone)");
    return root;
}

Node* Layout::Instantiate(const std::string& name, Node* parent) {
    // The tree is complete before it is attached, so a template error adds nothing to the parent.
    auto tree = Build(name);
    return (parent ? parent : &Scene::Root())->AddChild(std::move(tree));
}

LayoutValues Layout::Values(const std::string& name) {
    auto t = Load(name);
    return LayoutValues(t->file, t->values);
}

namespace {
std::string BindPrefix(Node* root) {
    const std::string& n = root->Name();
    const std::string suffix = "(Clone)";
    // "Demo(Clone)" gives the file of "Demo"; a root without the suffix gets no file in its
    // message.
    if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        return Layout::FileFor(n.substr(0, n.size() - suffix.size())) + ": ";
    return "";
}
}  // namespace

Node* Layout::FindBound(Node* root, const std::string& name) {
    if (!root) throw LayoutError("bind \"" + name + "\": no root node");
    if (Node* n = root->FindDeep(name)) return n;
    throw LayoutError(BindPrefix(root) + "node " + root->Path() + ": no node named \"" + name + "\" to bind");
}

void Layout::MissingComponent(Node* root, Node* node, const std::string& typeName) {
    int status = 0;
    // typeid names are mangled under this ABI. The result is allocated with malloc, hence the free
    // below once it is copied; if demangling fails, the raw name is used.
    char* pretty = abi::__cxa_demangle(typeName.c_str(), nullptr, nullptr, &status);
    std::string type = status == 0 && pretty ? pretty : typeName;
    std::free(pretty);
    if (type.rfind("lx::", 0) == 0) type = type.substr(4);
    throw LayoutError(BindPrefix(root) + "node " + node->Path() + ": no " + type + " component to bind");
}

}  // namespace lx
