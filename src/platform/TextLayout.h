#pragma once
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/RasterCanvas.h"

namespace lx {

// Lays rich text out in output pixels and paints it. Tags: <color=#rrggbb[aa]>…</color> (nesting)
// and <link=ID>…</link>; any other tag is shown as text. Emoji clusters go to the colour-emoji
// font as their own runs, sized to the line.
class TextLayout {
public:
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    struct Style {
        std::string font = "display";
        float fontSize = 48;      // design pixels
        Color color{0.235f, 0.157f, 0.353f, 1};
        Align align = Align::Center;
        VAlign valign = VAlign::Middle;
        bool wrap = true;
        bool richText = true;
        bool autoShrink = false;
        float lineSpacing = 1;
    };
    // A styled piece of source text.
    struct Span {
        std::string text;
        Color color;
        std::string link;
    };
    // One drawn run in box pixels (y-down from the box's top-left): `x`, baseline `y`.
    struct Run {
        std::string text;
        bool emoji = false;
        Color color;
        std::string link;
        float x = 0, baseline = 0, width = 0;
        int line = 0;
    };
    struct LinkBox {
        std::string id;
        Rect box;  // pixels, y-down from the box's top-left
    };
    struct Result {
        std::vector<Run> runs;
        std::vector<LinkBox> links;
        std::vector<float> lineWidths;
        float fontPx = 0;       // font size used, output pixels (after auto-shrink)
        float lineHeight = 0;   // output pixels
        Rect bounds;            // ink box of all lines, pixels y-down from the box's top-left
        float scale = 1;
    };

    static std::vector<Span> Parse(const std::string& text, Color base, bool richText);
    static std::string StripTags(const std::string& text);
    // Lays `text` out in a box of `boxSize` design pixels at `scale` output pixels per design pixel.
    static Result Layout(const std::string& text, const Style& style, Vec2 boxSize, float scale);
    // Paints a layout into a canvas whose pixel (0, 0) is box pixel `origin`.
    static void Paint(const Result& layout, const Style& style, RasterCanvas& canvas, Vec2 origin = {});
};

}  // namespace lx
