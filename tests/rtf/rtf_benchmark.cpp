// Reading and writing a large RTF document: about 5 MB of RTF, styled text with a style change
// every few words and one picture of 2 MB. The figures go to the test log; nothing here asserts a time.
#include "rtf/rtf.h"

#include "platform/memory/memory.h"
#include "textengine/textengine.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace {

// Counts only the letters and spaces of the words, not the control words around them, so the
// finished document is larger than the two sizes suggest: each picture byte also becomes two hex
// digits.
constexpr size_t kTextBytes = 1u << 20; // with the picture in hex, about 5 MB of RTF
constexpr size_t kPictureBytes = 2u << 20;

std::string MakeDocument()
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}\n";
    const char* words[] = { "alpha ", "beta ", "gamma ", "delta ", "epsilon " };
    size_t text = 0;
    for (int i = 0; text < kTextBytes; ++i) {
        std::string run;
        for (int w = 0; w < 3; ++w)
            run += words[(i + w) % 5];
        // Three runs in four get a group of their own, so a style begins or ends at nearly every
        // run: bold, italic red, 14 point in the second font, then unstyled.
        switch (i % 4) {
        case 0:
            rtf += "{\\b " + run + "}";
            break;
        case 1:
            rtf += "{\\i\\cf1 " + run + "}";
            break;
        case 2:
            rtf += "{\\f1\\fs28 " + run + "}";
            break;
        default:
            rtf += run;
            break;
        }
        if (i % 40 == 39)
            rtf += "\\par\n";
        text += run.size();
    }
    rtf += "{\\pict\\macpict\\picw400\\pich300 ";
    static const char* hex = "0123456789abcdef";
    // The first ten bytes are the picture's size word and its frame as top, left, bottom, right.
    // The last two pairs are 1 * 256 + 44 = 300 and 1 * 256 + 144 = 400, which match \pich300 and
    // \picw400 above.
    const unsigned char header[10] = { 0, 0, 0, 0, 0, 0, 1, 44, 1, 144 };
    for (size_t i = 0; i < kPictureBytes; ++i) {
        unsigned char b = i < sizeof header ? header[i] : (unsigned char)(i * 7);
        rtf += hex[b >> 4];
        rtf += hex[b & 15];
    }
    // Closes the picture and then the document group opened at the start.
    rtf += "}}";
    return rtf;
}

const std::string& Document()
{
    // Built on the first call and shared by both benchmarks. Each calls this before its timed
    // loop, so building the text is not measured.
    static const std::string doc = MakeDocument();
    return doc;
}

// The caller owns the handle and must dispose of it.
Handle ToHandle(const std::string& s)
{
    Handle h = NewHandle(Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    return h;
}

void BM_ReadRTF(benchmark::State& state)
{
    Handle h = ToHandle(Document());
    for (auto _ : state) {
        // Every pass reads into a new, empty instance, so the time includes creating and disposing
        // of it.
        SteInstance* inst = nullptr;
        SteCreate(nullptr, nullptr, 0, &inst);
        if (SteReadRTFFromHandle(0, 0, h, inst, nullptr) != noErr)
            state.SkipWithError("read failed");
        state.counters["text_bytes"] = double(SteGetTextLength(inst));
        SteDispose(inst);
    }
    state.counters["rtf_MB"] = double(Document().size()) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
    DisposeHandle(h);
}
BENCHMARK(BM_ReadRTF)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteRTF(benchmark::State& state)
{
    // The handle is first the source of the read and then the target of every write, so the
    // document's own bytes are gone after the first pass.
    Handle h = ToHandle(Document());
    SteInstance* inst = nullptr;
    SteCreate(nullptr, nullptr, 0, &inst);
    SteReadRTFFromHandle(0, 0, h, inst, nullptr);
    size_t written = 0;
    for (auto _ : state) {
        if (SteWriteRTFToHandle(0, SteGetTextLength(inst), h, inst) != noErr)
            state.SkipWithError("write failed");
        written = size_t(GetHandleSize(h));
    }
    state.counters["rtf_MB"] = double(written) / (1 << 20);
    // Throughput counts the RTF written, not the RTF read at the start; the size is the one left
    // by the last pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
    SteDispose(inst);
    DisposeHandle(h);
}
BENCHMARK(BM_WriteRTF)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
