// The skin markup reader against the XML parsers a developer would pick
// instead, on the same generated skin of a few MiB: pugixml (which also parses
// in place) and expat. Run from a Release build:
//   cmake --preset native-release && cmake --build --preset native-release --target skin_markup_bench
//   build/native-release/bin/skin_markup_bench
#include <benchmark/benchmark.h>
#include <expat.h>

#include <pugixml.hpp>
#include <string>

#include "toolkit/markup/skin_markup.h"
#include "utils/strings.h"

namespace {

// A skin shaped like the installer's: layouts nesting buttons and labels with
// many attributes, some entities and comments; about 4 MiB.
const std::string& Skin()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window size=\"600,400\" caption=\"0,0,0,40\">\n";
        s += "  <Font id=\"0\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"14\" "
             "default=\"true\"/>\n";
        int n = 0;
        while (s.size() < 4 * 1024 * 1024 - 4096) {
            s += "  <!-- page " + std::to_string(n) + " -->\n  <VerticalLayout name=\"page" + std::to_string(n) +
                 "\" bkcolor=\"#FFFFFFFF\" padding=\"10,10,10,10\">\n";
            for (int i = 0; i < 8; ++i) {
                s += "    <HorizontalLayout height=\"40\" childpadding=\"4\">\n"
                     "      <Button name=\"btn" +
                     std::to_string(i) +
                     "\" normalimage=\"file='res/btn.png' source='0,0,80,30' corner='4,4,4,4'\" "
                     "hotimage=\"res/btn_hot.png\" text=\"Install &amp; run\" textcolor=\"#FF333333\"/>\n"
                     "      <Label text=\"\xE5\xAE\x89\xE8\xA3\x85 &lt;" +
                     std::to_string(i) +
                     "&gt;\" font=\"0\" align=\"left\">caption</Label>\n"
                     "    </HorizontalLayout>\n";
            }
            s += "  </VerticalLayout>\n";
            ++n;
        }
        s += "</Window>\n";
        return s;
    }();
    return text;
}

void SkinMarkup(benchmark::State& state)
{
    const std::string& skin = Skin();
    for (auto _ : state) {
        CSkinMarkup markup;
        const bool ok = markup.LoadFromMem(reinterpret_cast<const uint8_t*>(skin.data()), skin.size());
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("parse failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * skin.size()));
}

void Pugixml(benchmark::State& state)
{
    const std::string& skin = Skin();
    for (auto _ : state) {
        pugi::xml_document document;
        // A writable copy, as the markup reader keeps one: parse in place.
        std::string copy = skin;
        const auto result = document.load_buffer_inplace(copy.data(), copy.size());
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * skin.size()));
}

void Expat(benchmark::State& state)
{
    const std::string& skin = Skin();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        size_t elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(
            parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(data); });
        const auto status = XML_Parse(parser, skin.data(), static_cast<int>(skin.size()), 1);
        benchmark::DoNotOptimize(status);
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * skin.size()));
}

BENCHMARK(SkinMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(Expat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
