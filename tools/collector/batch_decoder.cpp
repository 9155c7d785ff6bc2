/*
 * Unpacks an analytics form post in stages that DecodeBody runs in order: FormValue pulls the gzip
 * flag and data_list, then the value is percent-decoded, base64-decoded into gzip bytes, inflated,
 * and cut into the exact text of each JSON object in the array. Each stage writes into an output
 * the caller owns and returns false on failure. DecodeBody stops at the first failure with a
 * message naming that stage. Nothing is kept between calls.
 */
#include "batch_decoder.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

namespace collector {

namespace {

// Maps one hex digit of either case to 0-15, so 'c' and 'C' both give 12; -1 marks any other byte,
// and callers test for it before using the value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' is decoded only when two hex digits follow; otherwise it is copied as is. "%41"
        // gives 4*16+1 = 65, the byte 'A', and the loop then skips both digits.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (c == '+') {
            out += ' ';  // form encoding: a literal plus arrives as %2B
        } else {
            out += c;
        }
    }
    return out;
}

bool Base64Decode(const std::string& text, std::string& out)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        if (c == '+') {
            return 62;
        }
        if (c == '/') {
            return 63;
        }
        return -1;
    };
    // Only padded base64 is accepted: a length that is not a multiple of four fails before out is
    // touched, while an empty text succeeds with an empty result.
    if (text.size() % 4 != 0) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // '=' counts as padding only in the last group and only in its third or fourth place,
            // and nothing but '=' may follow it. So "TWE=" decodes to the two bytes "Ma", while
            // "TW=E" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = value(c)) < 0) {
                return false;
            }
        }
        // Four 6-bit values make 24 bits holding three bytes, high byte first; each '=' drops one
        // byte from the end.
        const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out += static_cast<char>(bits >> 16);
        if (pad < 2) {
            out += static_cast<char>((bits >> 8) & 0xFF);
        }
        if (pad < 1) {
            out += static_cast<char>(bits & 0xFF);
        }
    }
    return true;
}

bool Gunzip(const std::string& bytes, std::string& out)
{
    z_stream stream{};
    // Window bits of 31, which is 15 plus 16, tell zlib to expect a gzip header and trailer rather
    // than a zlib wrapper.
    if (inflateInit2(&stream, 31) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    out.clear();
    char buffer[65536];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            return false;
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Z_OK with all input consumed and room still left in the buffer means the stream wants
        // bytes that were never sent. A truncated stream therefore fails here instead of looping.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            return false;  // cut short
        }
    }
    // Leftover input after the gzip trailer makes the decode fail.
    const bool whole = stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

// Returns the first '&'-separated field whose name matches exactly, with no decoding of names.
// "gzip=1&data_list=x" asked for "gzip" gives "1". A field without '=' matches when its whole text
// equals the name and then yields an empty value.
std::string FormValue(const std::string& body, const std::string& name)
{
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string field = body.substr(start, end - start);
        const size_t eq = field.find('=');
        if (field.substr(0, eq) == name) {
            return eq == std::string::npos ? std::string() : field.substr(eq + 1);
        }
        start = end + 1;
    }
    return {};
}

bool SplitJsonArray(const std::string& text, std::vector<std::string>& records)
{
    // The non-throwing parse marks bad syntax as discarded. Both checks run before any cutting, so
    // records is left untouched on these failures.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        return false;
    }
    for (const auto& element : parsed) {
        if (!element.is_object()) {
            return false;
        }
    }
    // The parse above proved the syntax; now cut out each element's own bytes.
    records.clear();
    // Depth 1 means directly inside the outer array, so a '{' there starts an element and the '}'
    // that returns to depth 1 ends it. In [{"a":[1]},{}] the cuts are {"a":[1]} and {}. Brackets
    // inside strings are ignored, and a backslash skips the character after it.
    int depth = 0;
    bool inString = false;
    size_t elementStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (depth == 1 && c == '{') {
                elementStart = i;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (depth == 1 && c == '}') {
                records.push_back(text.substr(elementStart, i + 1 - elementStart));
            }
        }
    }
    return records.size() == parsed.size();
}

bool DecodeBody(const std::string& body, std::vector<std::string>& records, std::string& error)
{
    if (FormValue(body, "gzip") != "1") {
        error = "gzip=1 missing";
        return false;
    }
    // An absent data_list becomes an empty string, which base64 accepts and Gunzip then rejects.
    std::string base64 = PercentDecode(FormValue(body, "data_list"));
    std::string compressed;
    if (!Base64Decode(base64, compressed)) {
        error = "data_list is not base64";
        return false;
    }
    std::string text;
    if (!Gunzip(compressed, text)) {
        error = "data_list is not a gzip stream";
        return false;
    }
    if (!SplitJsonArray(text, records)) {
        error = "data_list is not a JSON array of records";
        return false;
    }
    return true;
}

}  // namespace collector
