#pragma once
// The documents of docs/, read by the tests that keep them in step with the
// method tables.
#include <fstream>
#include <sstream>
#include <string>

namespace fqtest {

// The text of docs/<name>; empty when it cannot be read.
inline std::string DocumentText(const std::string& name) {
    std::ifstream in(std::string(FQ_SOURCE_DIR) + "/docs/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line after the line heading that starts with start; "" when
// there is none.
inline std::string LineAfter(const std::string& doc, const std::string& heading, const std::string& start) {
    const std::size_t at = doc.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    const std::size_t line = doc.find("\n" + start, at);
    if (line == std::string::npos) return "";
    return doc.substr(line + 1, doc.find('\n', line + 1) - line - 1);
}

// The paragraph that begins with start, its line breaks read as spaces; ""
// when there is none.
inline std::string Paragraph(const std::string& doc, const std::string& start) {
    const std::size_t at = doc.find("\n" + start);
    if (at == std::string::npos) return "";
    std::string text = doc.substr(at + 1, doc.find("\n\n", at + 1) - at - 1);
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace fqtest
