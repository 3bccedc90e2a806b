/*
 * Builds widgets from JSON objects, finding the factory by type name in a table that game code can
 * extend. The built-in factories follow one path: wrap the object in LayoutProps, copy its
 * properties over the widget's defaults, then reject the keys that are left. The widget has no
 * node yet, so factories store settings and leave work that needs a node for later. A bad value
 * throws, and the unique_ptr frees the half-built widget.
 */
#include "platform/ComponentRegistry.h"

#include "platform/ClipPlayer.h"

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/FrameAnimation.h"
#include "platform/HorizontalLayout.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/ScrollSnap.h"
#include "platform/Text.h"

namespace lx {

using nlohmann::json;

namespace {

std::unique_ptr<Component> MakeImage(const json& j) {
    LayoutProps p(j);
    // The type name has already served to pick this factory and is not read here, so it must be
    // marked or RejectUnknown would count it as a stray key.
    p.MarkUsed("type");
    auto img = std::make_unique<Image>();
    img->color = p.ColorValue("color", img->color);
    img->preserveAspect = p.Bool("preserveAspect", img->preserveAspect);
    img->raycastTarget = p.Bool("raycastTarget", img->raycastTarget);
    // The position in the list is cast to the enum, so the names have to stay in the order of the
    // enumerators.
    img->fillMethod = Image::FillMethod(p.Choice("fillMethod", {"none", "horizontal", "vertical", "radial360"}, 0));
    // Out-of-range amounts are pulled in, not refused: 1.5 becomes 1.
    img->fillAmount = std::clamp(p.Float("fillAmount", 1), 0.f, 1.f);
    img->fillFromEnd = p.Bool("fillFromEnd", false);
    std::string sprite = p.String("sprite", "");
    // Has to come after the last property read, because a key nobody has asked for yet counts as
    // unknown.
    p.RejectUnknown();
    // Missing art is a content bug worth a log line, not a screen that cannot open.
    if (!sprite.empty() && !img->SetSprite(sprite)) LogError() << "layout: missing sprite " << sprite;
    // Set even when SetSprite failed, so the component still names the art the layout asked for.
    img->spritePath = sprite;
    return img;
}

std::unique_ptr<Component> MakeText(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto t = std::make_unique<Text>();
    t->font = p.String("font", t->font);
    t->fontSize = p.Float("size", t->fontSize);
    // Zero is refused as well as negative sizes; unlike a missing sprite, this throws.
    if (t->fontSize <= 0) throw LayoutError("bad number for size: must be positive");
    t->color = p.ColorValue("color", t->color);
    // The widget's own value goes in as the default position, so an absent key changes nothing.
    // Reordering the list would change the meaning of both names and default.
    t->align = Text::Align(p.Choice("align", {"left", "center", "right"}, int(t->align)));
    t->valign = Text::VAlign(p.Choice("valign", {"top", "middle", "bottom"}, int(t->valign)));
    t->wrap = p.Bool("wrap", t->wrap);
    t->richText = p.Bool("richText", t->richText);
    t->autoShrink = p.Bool("autoShrink", t->autoShrink);
    t->lineSpacing = p.Float("lineSpacing", t->lineSpacing);
    t->raycastTarget = p.Bool("raycastTarget", t->raycastTarget);
    std::string text = p.String("text", "");
    p.RejectUnknown();
    // Applied last, when font, size and wrapping are already in place and the keys have been
    // checked.
    t->SetText(text);
    return t;
}

std::unique_ptr<Component> MakeCanvasGroup(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto g = std::make_unique<CanvasGroup>();
    // The range 0..1 is enforced here for layout values; SetAlpha stores whatever it is given.
    g->alpha = std::clamp(p.Float("alpha", 1), 0.f, 1.f);
    g->interactable = p.Bool("interactable", true);
    g->blocksRaycasts = p.Bool("blocksRaycasts", true);
    p.RejectUnknown();
    return g;
}

std::unique_ptr<Component> MakeButton(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto b = std::make_unique<Button>();
    // Runs before the button has a node. True returns at once, being the default. False works
    // because IsInteractable tests the button's own flag before asking for the node, and
    // ApplyState stops at the missing image after noting the state; Awake paints it later. Keep
    // that order when changing either method.
    b->SetInteractable(p.Bool("interactable", true));
    b->normalColor = p.ColorValue("normalColor", b->normalColor);
    b->pressedColor = p.ColorValue("pressedColor", b->pressedColor);
    b->disabledColor = p.ColorValue("disabledColor", b->disabledColor);
    b->pressScale = p.Float("pressScale", b->pressScale);
    p.RejectUnknown();
    return b;
}

std::unique_ptr<Component> MakeHorizontalLayout(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto h = std::make_unique<HorizontalLayout>();
    h->spacing = p.Float("spacing", 0);
    // One number fills all four sides, so 8 gives {8, 8, 8, 8}. A list needs exactly four entries;
    // an absent key leaves the widget's default.
    if (const json* pad = p.Get("padding")) {
        if (pad->is_number()) {
            float v = LayoutProps::ParseFloat(*pad, "padding");
            h->padding = {v, v, v, v};
        } else if (pad->is_array() && pad->size() == 4) {
            h->padding = {LayoutProps::ParseFloat((*pad)[0], "padding"), LayoutProps::ParseFloat((*pad)[1], "padding"),
                          LayoutProps::ParseFloat((*pad)[2], "padding"), LayoutProps::ParseFloat((*pad)[3], "padding")};
        } else {
            throw LayoutError("bad value for padding: " + pad->dump() + " (want a number or [left, right, top, bottom])");
        }
    }
    // Cast by position like the other choices, so MiddleCenter has to be enumerator 4.
    h->childAlignment = HorizontalLayout::Alignment(p.Choice("childAlignment",
        {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
         "LowerLeft", "LowerCenter", "LowerRight"}, 0));
    h->controlChildWidth = p.Bool("controlChildWidth", false);
    h->controlChildHeight = p.Bool("controlChildHeight", false);
    h->childForceExpandWidth = p.Bool("childForceExpandWidth", false);
    h->frozen = p.Bool("frozen", false);
    p.RejectUnknown();
    return h;
}

std::unique_ptr<Component> MakeScrollSnap(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto s = std::make_unique<ScrollSnap>();
    s->contentName = p.String("content", s->contentName);
    // Each of these passes the widget's present value as the default, so the initialisers in
    // ScrollSnap decide what an absent key means.
    s->snapDuration = p.Float("snapDuration", s->snapDuration);
    s->flickVelocity = p.Float("flickVelocity", s->flickVelocity);
    s->overscrollResistance = p.Float("overscrollResistance", s->overscrollResistance);
    s->startPage = p.Int("startPage", 0);
    p.RejectUnknown();
    return s;
}

std::unique_ptr<Component> MakeInputField(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto f = std::make_unique<InputField>();
    f->characterLimit = p.Int("characterLimit", 0);
    // Zero is accepted and is also the default; only a negative limit throws.
    if (f->characterLimit < 0) throw LayoutError("bad integer for characterLimit: must not be negative");
    f->caretBlinkRate = p.Float("caretBlinkRate", f->caretBlinkRate);
    f->interactable = p.Bool("interactable", true);
    f->SetText(p.String("text", ""), false);
    p.RejectUnknown();
    return f;
}

// Reads one entry of a clips list. Frames come before events because event positions are checked
// against the frame count. A clip is not a component, so no type key is marked as used here.
FrameAnimation::Clip ReadClip(const json& j) {
    LayoutProps p(j);
    FrameAnimation::Clip c;
    c.name = p.String("name", "");
    if (c.name.empty()) throw LayoutError("clip without a name");
    const json* frames = p.Get("frames");
    if (!frames || !frames->is_array() || frames->empty())
        throw LayoutError("clip \"" + c.name + "\": frames must be a non-empty list of sprite paths");
    for (auto& f : *frames) {
        if (!f.is_string()) throw LayoutError("clip \"" + c.name + "\": bad frame " + f.dump());
        c.frames.push_back(f.get<std::string>());
    }
    if (const json* d = p.Get("duration")) {
        // A single number is wrapped into a one-element list so that both forms share the loop
        // below; an absent key leaves durations empty.
        std::vector<json> list = d->is_array() ? d->get<std::vector<json>>() : std::vector<json>{*d};
        for (auto& v : list) {
            float s = LayoutProps::ParseFloat(v, "duration");
            if (s < 0) throw LayoutError("clip \"" + c.name + "\": negative duration");
            c.durations.push_back(s);
        }
    }
    c.loop = p.Bool("loop", false);
    if (const json* evs = p.Get("events")) {
        if (!evs->is_array()) throw LayoutError("clip \"" + c.name + "\": events must be a list");
        for (auto& e : *evs) {
            // Each event gets its own LayoutProps, so a stray key inside it is reported too and
            // not just one on the clip.
            LayoutProps ep(e);
            FrameAnimation::ClipEvent ce{ep.Int("frame", 0), ep.String("name", "")};
            ep.RejectUnknown();
            // With 4 frames, 0 to 3 are valid. An event without a frame key lands on frame 0.
            if (ce.frame < 0 || ce.frame >= int(c.frames.size()))
                throw LayoutError("clip \"" + c.name + "\": event frame " + std::to_string(ce.frame) + " out of range");
            if (ce.name.empty()) throw LayoutError("clip \"" + c.name + "\": event without a name");
            c.events.push_back(ce);
        }
    }
    p.RejectUnknown();
    return c;
}

std::unique_ptr<Component> MakeFrameAnimation(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto a = std::make_unique<FrameAnimation>();
    if (const json* clips = p.Get("clips")) {
        if (!clips->is_array()) throw LayoutError("clips must be a list");
        // Clips must be added before the playOnStart check, which looks the name up among them.
        for (auto& c : *clips) a->AddClip(ReadClip(c));
    }
    a->playOnStart = p.String("playOnStart", "");
    a->unscaledTime = p.Bool("unscaledTime", false);
    // An empty name skips the check; any other must match a clip, so a misspelling shows at load
    // time.
    if (!a->playOnStart.empty() && !a->FindClip(a->playOnStart))
        throw LayoutError("playOnStart names no clip: \"" + a->playOnStart + "\"");
    p.RejectUnknown();
    return a;
}

std::unique_ptr<Component> MakeClipPlayer(const json& j) {
    LayoutProps p(j);
    p.MarkUsed("type");
    auto c = std::make_unique<ClipPlayer>();
    // Only the path is stored. Nothing is opened until Prepare is called, so a missing file is no
    // error here.
    c->url = p.String("url", "");
    p.RejectUnknown();
    return c;
}

}  // namespace

// The table is built on first use, so Register also works from a static initialiser in another
// source file, whichever runs first.
std::map<std::string, ComponentRegistry::Factory>& ComponentRegistry::Table() {
    static std::map<std::string, Factory> table = {
        {"Image", MakeImage},
        {"Text", MakeText},
        {"CanvasGroup", MakeCanvasGroup},
        {"Button", MakeButton},
        {"HorizontalLayout", MakeHorizontalLayout},
        {"ScrollSnap", MakeScrollSnap},
        {"InputField", MakeInputField},
        {"FrameAnimation", MakeFrameAnimation},
        {"ClipPlayer", MakeClipPlayer},
    };
    return table;
}

// Assigning through the index also replaces a built-in widget when its name is reused.
void ComponentRegistry::Register(const std::string& typeName, Factory factory) { Table()[typeName] = std::move(factory); }

bool ComponentRegistry::Has(const std::string& typeName) { return Table().count(typeName) != 0; }

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName, const json& props) {
    auto it = Table().find(typeName);
    // Null means only that the name is not in the table; a bad property leaves the factory as an
    // exception, so callers can tell the two apart.
    if (it == Table().end()) return nullptr;
    return it->second(props);
}

// The map keeps its keys sorted, so names come out in that order and not in order of registration.
std::vector<std::string> ComponentRegistry::TypeNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table()) out.push_back(k);
    return out;
}

}  // namespace lx
