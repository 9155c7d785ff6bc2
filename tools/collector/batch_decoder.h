#pragma once

#include <string>
#include <vector>

// Turns a posted form body back into the records it carries:
// "data_list=" percent-encoded base64 of a gzip stream of a JSON array.

namespace collector {

std::string PercentDecode(const std::string& text);
bool Base64Decode(const std::string& text, std::string& out);
bool Gunzip(const std::string& bytes, std::string& out);
// Form field value by name ("" when absent).
std::string FormValue(const std::string& body, const std::string& name);
// Splits a JSON array into the exact texts of its elements; false when the
// text is not a JSON array of objects.
bool SplitJsonArray(const std::string& text, std::vector<std::string>& records);

// The whole chain; error names what failed.
bool DecodeBody(const std::string& body, std::vector<std::string>& records, std::string& error);

}  // namespace collector
