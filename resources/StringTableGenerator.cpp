// Build tool: turns strings.tsv (number TAB text, UTF-8) into a C++ source holding the string
// table, sorted by number. In the texts, \n, \r, \t and \\ stand for a line feed, a carriage
// return, a tab and a backslash. A malformed line or a repeated number stops the build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

bool decode(const std::string &raw, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out.push_back(raw[i]);
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw[i]) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        default: return false;
        }
    }
    return true;
}

// A C++ string literal in plain ASCII: every other byte as a three-digit octal escape.
std::string literal(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " strings.tsv output.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::map<int, std::string> table;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto fail = [&](const char *why) {
            std::cerr << argv[1] << ":" << lineNo << ": " << why << "\n";
            return 1;
        };
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 9)
            return fail("expected a number, a tab and the text");
        int id = 0;
        for (std::size_t i = 0; i < tab; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return fail("the number is not a decimal integer");
            id = id * 10 + (line[i] - '0');
        }
        std::string text;
        if (!decode(line.substr(tab + 1), text))
            return fail("unknown escape (only \\n, \\r, \\t and \\\\)");
        if (!table.emplace(id, text).second)
            return fail("number already in the table");
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated from resources/strings.tsv by StringTableGenerator. Do not edit.\n"
           "#include \"platform/text/StringTableData.h\"\n\n"
           "namespace platform::text::detail {\n\n"
           "const StringTableEntry kStringTable[] = {\n";
    for (const auto &[id, text] : table)
        out << "    {" << id << ", " << literal(text) << "},\n";
    if (table.empty())
        out << "    {0, nullptr},\n";
    out << "};\n\nconst std::size_t kStringTableSize = " << table.size() << ";\n\n"
        << "} // namespace platform::text::detail\n";
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
