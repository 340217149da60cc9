// Text layout against Pango 1.50 (PangoFT2), both measuring DejaVu Sans with FreeType at 14
// pixels: FontRich parsing and laying out about 10^4 glyphs of markup (justified and centred
// paragraphs, font sizes and colours, subscripts, a table) against Pango laying out the same
// text in its own markup (the table as tab-separated lines), and FontWrap wrapping 10^4 plain
// words against Pango's word wrap of the same text, both at 600 pixels. Each iteration sets
// the text and takes the laid-out size, as a widget does when it measures.

#include "gui/FontRich.h"
#include "gui/FontWrap.h"
#include "render/core/NULLFontTTF.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#include <pango/pangoft2.h>

#include <string>

namespace {

const char *const LAYOUT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int LAYOUT_SIZE = 14;
constexpr int LAYOUT_WIDTH = 600;

const char *const LAYOUT_WORDS[] = {
    "engine", "glyph", "layout", "markup", "paragraph", "table", "width", "text",
    "font", "wrapping", "line", "word", "render", "measure", "size", "colour",
};

std::string layoutWord(int i) {
    return LAYOUT_WORDS[(i * 7 + i / 16) % 16];
}

/* The same text twice: in FontRich's markup and in Pango's. Paragraphs of 40 words with a
 * larger coloured word and a subscript in each, every fourth paragraph justified or centred,
 * and a 3 x 4 table after the first; until about 10^4 glyphs.
 */
struct LayoutTexts {
    std::string rich;
    std::string pango;
    int glyphs = 0;
};

const LayoutTexts &layoutTexts() {
    static const LayoutTexts texts = [] {
        LayoutTexts out;
        int word = 0;
        for (int paragraph = 0; out.glyphs < 10000; paragraph++) {
            const char *align = paragraph % 4 == 1 ? " align=justify" : "";
            const bool centred = paragraph % 4 == 3;
            out.rich += centred ? "<center>" : std::string("<p") + align + ">";
            for (int i = 0; i < 40; i++, word++) {
                const std::string text = layoutWord(word);
                out.glyphs += int(text.size()) + 1;
                if (i == 10) {
                    out.rich += "<font size=+4 color=ff8000>" + text + "</font> ";
                    out.pango += "<span size=\"18432\" foreground=\"#ff8000\">" + text + "</span> ";
                } else if (i == 20) {
                    out.rich += text + "<sub>2</sub> ";
                    out.pango += text + "<sub>2</sub> ";
                    out.glyphs++;
                } else {
                    out.rich += text + " ";
                    out.pango += text + " ";
                }
            }
            out.rich += centred ? "</center>" : "</p>";
            out.pango += "\n";
            if (paragraph != 0)
                continue;
            out.rich += "<table color=808080 space=2>";
            for (int row = 0; row < 3; row++) {
                out.rich += "<tr>";
                for (int column = 0; column < 4; column++, word++) {
                    const std::string text = layoutWord(word);
                    out.glyphs += int(text.size());
                    out.rich += "<td>" + text + "</td>";
                    out.pango += text + (column < 3 ? "\t" : "\n");
                }
                out.rich += "</tr>";
            }
            out.rich += "</table>";
        }
        return out;
    }();
    return texts;
}

const std::string &layoutPlain() {
    static const std::string text = [] {
        std::string out;
        for (int i = 0; i < 10000; i++)
            out += layoutWord(i) + " ";
        return out;
    }();
    return text;
}

// A PangoFT2 layout at 72 dpi (points are pixels) over a font configuration of the one file.
class PangoLayoutPeer {
public:
    PangoLayoutPeer() {
        FcConfig *config = FcConfigCreate();
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>(LAYOUT_FONT));
        map = pango_ft2_font_map_new();
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        FcConfigDestroy(config);
        pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72.0, 72.0);
        context = pango_font_map_create_context(map);
        layout = pango_layout_new(context);
        PangoFontDescription *font = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font, LAYOUT_SIZE * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_width(layout, LAYOUT_WIDTH * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    ~PangoLayoutPeer() {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(map);
    }
    PangoLayoutPeer(const PangoLayoutPeer &) = delete;
    PangoLayoutPeer &operator=(const PangoLayoutPeer &) = delete;

    PangoLayout *layout;

private:
    PangoFontMap *map;
    PangoContext *context;
};

void BM_FontRich(benchmark::State &state) {
    const LayoutTexts &texts = layoutTexts();
    NULLFontTTF font(LAYOUT_FONT);
    FontRich rich(nullptr);
    int width = 0, height = 0;
    for (auto _ : state) {
        width = LAYOUT_WIDTH;
        height = 0;
        rich.parse(&font, LAYOUT_SIZE, 1.0f, 1, vec4(1.0f), texts.rich.c_str(), width, height);
        benchmark::DoNotOptimize(height);
    }
    state.counters["glyphs"] = rich.getGlyphs().size();
    state.counters["lines"] = rich.getLines().size();
    state.counters["width"] = width;
    state.counters["height"] = height;
}
BENCHMARK(BM_FontRich)->Unit(benchmark::kMillisecond);

void BM_PangoMarkup(benchmark::State &state) {
    PangoLayoutPeer peer;
    int width = 0, height = 0;
    for (auto _ : state) {
        pango_layout_set_markup(peer.layout, layoutTexts().pango.c_str(), -1);
        pango_layout_get_pixel_size(peer.layout, &width, &height);
        benchmark::DoNotOptimize(height);
    }
    state.counters["lines"] = pango_layout_get_line_count(peer.layout);
    state.counters["width"] = width;
    state.counters["height"] = height;
}
BENCHMARK(BM_PangoMarkup)->Unit(benchmark::kMillisecond);

void BM_FontWrap(benchmark::State &state) {
    NULLFontTTF font(LAYOUT_FONT);
    FontWrap wrap;
    int width = 0, height = 0;
    for (auto _ : state) {
        width = LAYOUT_WIDTH;
        height = 0;
        wrap.parse(&font, LAYOUT_SIZE, vec4(1.0f), layoutPlain().c_str(), width, height);
        benchmark::DoNotOptimize(height);
    }
    state.counters["lines"] = height / font.getHeight(LAYOUT_SIZE);
    state.counters["width"] = width;
}
BENCHMARK(BM_FontWrap)->Unit(benchmark::kMillisecond);

void BM_PangoWrap(benchmark::State &state) {
    PangoLayoutPeer peer;
    int width = 0, height = 0;
    for (auto _ : state) {
        pango_layout_set_text(peer.layout, layoutPlain().c_str(), -1);
        pango_layout_get_pixel_size(peer.layout, &width, &height);
        benchmark::DoNotOptimize(height);
    }
    state.counters["lines"] = pango_layout_get_line_count(peer.layout);
    state.counters["width"] = width;
}
BENCHMARK(BM_PangoWrap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
