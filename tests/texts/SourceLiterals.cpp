/*
 * Scans C++ source in one pass, without a full parser, and collects its string literals with their
 * lines. Each branch recognises one kind of token at the current position and moves past it with
 * take, which also counts lines; add then stores the text or joins it to the literal before. The
 * order of the branches matters: comments and raw strings must be recognised before plain quotes.
 */
#include "SourceLiterals.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

bool identifierCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

std::vector<SourceLiteral> sourceLiterals(const std::string &source)
{
    std::vector<SourceLiteral> found;
    int line = 1;
    // True while only blanks and comments followed the last literal: the next one joins it.
    bool joins = false;
    std::size_t at = 0;
    // Moves on to `end`, or to the source's end when what was looked for is not there.
    const auto take = [&](std::size_t end) {
        for (; at < end && at < source.size(); ++at) {
            line += source[at] == '\n' ? 1 : 0;
        }
    };
    const auto add = [&](int start, std::string text) {
        // Only add sets joins, so found has a last entry whenever it is true. A joined literal
        // keeps the line of its first piece.
        if (joins) {
            found.back().text += text;
        } else {
            found.push_back({start, std::move(text)});
        }
        joins = true;
    };
    while (at < source.size()) {
        const char c = source[at];
        const bool lineStart = at == 0 || source[at - 1] == '\n';
        if (lineStart && source.compare(at, 8, "#include") == 0) {
            take(source.find('\n', at));
            joins = false;
        } else if (source.compare(at, 2, "//") == 0) {
            take(source.find('\n', at));
        } else if (source.compare(at, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", at + 2);
            // npos is passed on unchanged: npos + 2 would wrap to 1, and for a comment further on
            // take would not move and the loop would never end.
            take(end == std::string::npos ? end : end + 2);
        } else if (c == 'R' && at + 1 < source.size() && source[at + 1] == '"'
                   && (at == 0 || !identifierCharacter(source[at - 1]))) {
            const std::size_t open = source.find('(', at);
            // The closing mark repeats the delimiter: for R"x(a "b" c)x" it is )x", so the inner
            // quotes do not end the text.
            const std::string close = ")" + source.substr(at + 2, open - at - 2) + "\"";
            const std::size_t end = source.find(close, open);
            const int start = line;
            const std::string text = source.substr(open + 1, end - open - 1);
            take(end + close.size());
            add(start, text);
        } else if (c == '\'' && at > 0
                   && std::isdigit(static_cast<unsigned char>(source[at - 1])) != 0
                   && std::isxdigit(static_cast<unsigned char>(source[at + 1])) != 0) {
            take(at + 1); // a digit separator, as in 1'000
        } else if (c == '"' || c == '\'') {
            std::size_t end = at + 1;
            while (end < source.size() && source[end] != c) {
                // A backslash takes the next character with it, so \" does not close the literal.
                end += source[end] == '\\' ? 2 : 1;
            }
            const int start = line;
            const std::string text = source.substr(at + 1, end - at - 1);
            take(end + 1);
            if (c == '"') {
                add(start, text);
            } else {
                joins = false;
            }
        } else {
            // Blanks keep a join open and other code ends it: the comma in "a", "b" makes them two
            // literals.
            joins = joins && std::isspace(static_cast<unsigned char>(c)) != 0;
            take(at + 1);
        }
    }
    return found;
}

std::string readFile(const std::filesystem::path &file)
{
    // A file that cannot be opened reads as an empty string, without an exception.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
