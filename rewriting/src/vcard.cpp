// A vCard (2.1, 3.0, 4.0): the values of its TEL properties, read unfolded,
// each written back with its folds and parameters as they came.
#include "bytes.h"
#include "readers.h"

#include <cstring>
#include <vector>

namespace rewriting {

namespace {

// A property's name, after its group if any (item1.TEL), up to its
// parameters or its value; empty when the line holds neither.
std::string_view nameOf(std::string_view line)
{
    line = line.substr(0, 65); // no name is longer than 64
    const std::size_t end = firstOf(line, 0, ';', ':');
    if (end == line.size())
        return {};
    std::string_view name = line.substr(0, end);
    const std::size_t dot = name.rfind('.');
    return dot == name.npos ? name : name.substr(dot + 1);
}

// A value encoded for transport is not read: quoted-printable or base64,
// named by ENCODING= or alone as vCard 2.1 allows; 8BIT and 7BIT are not
// such encodings.
bool encodedForTransport(std::string_view parameters)
{
    if (firstOf(parameters, 0, 'b', 'B') == parameters.size())
        return false; // each of the three holds a B, and most parameters none
    for (std::size_t start = parameters.find(';'); start != parameters.npos;) {
        const std::size_t end = std::min(parameters.find(';', start + 1), parameters.size());
        std::string_view parameter = parameters.substr(start + 1, end - start - 1);
        if (sameLetters(parameter.substr(0, 9), "ENCODING="))
            parameter.remove_prefix(9);
        for (std::string_view encoding : {"QUOTED-PRINTABLE", "BASE64", "B"}) {
            if (sameLetters(parameter, encoding))
                return true;
        }
        start = end < parameters.size() ? end : parameters.npos;
    }
    return false;
}

bool isFold(std::string_view line)
{
    return line.starts_with(' ') || line.starts_with('\t');
}

class VCardReader final : public LineReader
{
public:
    VCardReader()
        : LineReader(longestField)
    {
    }

private:
    enum class State {
        Properties,      // a property starts each line
        Tel,             // a TEL held: a fold may continue it
        QuotedPrintable, // a value whose soft line break continues it
    };

    bool line(std::string_view text, bool whole, std::string &out) override
    {
        if (state == State::QuotedPrintable) {
            state = softBreak(text) ? State::QuotedPrintable : State::Properties;
            return true;
        }
        if (state == State::Tel) {
            if (whole && isFold(text) && held.size() + text.size() <= longestField) {
                held += text;
                return false;
            }
            const bool continues = quotedPrintable(held);
            writeHeldTel(out);
            state = State::Properties;
            if (continues) {
                state = softBreak(text) ? State::QuotedPrintable : State::Properties;
                return true;
            }
        }
        if (whole && isTel(text)) {
            held = text;
            heldLine = lines;
            state = State::Tel;
            return false;
        }
        if (quotedPrintable(text))
            state = State::QuotedPrintable;
        return true;
    }

    // Lines that need no state past their own: the properties that are no
    // TEL and do not go on quoted-printable, and each TEL whose next line is
    // in view and no fold of it, written at once. Any other line is left to
    // line().
    std::size_t quickLines(std::string_view text, char lineEnd, std::string &out) override
    {
        if (state != State::Properties)
            return 0;
        std::size_t at = 0, copied = 0;
        for (;;) {
            // The lines before the next that may need reading, passed at once.
            at = lineStart(text.substr(0, telOrSoftBreak(text, at, lineEnd, lines)), at, lineEnd);
            const char *found = static_cast<const char *>(
                std::memchr(text.data() + at, lineEnd, text.size() - at));
            if (!found)
                break;
            const std::size_t end = std::size_t(found - text.data()) + 1;
            const std::string_view line = text.substr(at, end - at);
            if (line.size() > longestField || (softBreak(line) && quotedPrintable(line)))
                break;
            if (isTel(line)) {
                if (end == text.size() || isFold(text.substr(end)))
                    break;
                // A line that ends in LF holds no other; one that ends in
                // CR may hold an LF, which is read as a fold.
                copied = at
                    + rewriteTel(
                        text.substr(copied, at - copied), line, lines + 1, lineEnd != '\n', out);
            }
            ++lines;
            at = end;
        }
        out.append(text.substr(copied, at - copied));
        return at;
    }

    // Where the line that holds the end of `text` starts, from `from` on.
    static std::size_t lineStart(std::string_view text, std::size_t from, char lineEnd)
    {
        const std::size_t end = text.rfind(lineEnd);
        return end == text.npos || end < from ? from : end + 1;
    }

    void end(std::string &out) override
    {
        if (state == State::Tel)
            writeHeldTel(out);
        state = State::Properties;
    }

    std::size_t heldByLines() const override { return held.size(); }

    // A quoted-printable line that ends in = goes on with the next line.
    [[gnu::always_inline]] static bool softBreak(std::string_view text)
    {
        return withoutLineEnd(text).ends_with('=');
    }
    static bool quotedPrintable(std::string_view property)
    {
        return softBreak(property)
            && containsLetters(property.substr(0, property.find(':')), "QUOTED-PRINTABLE");
    }

    static bool isTel(std::string_view line)
    {
        const std::string_view name = nameOf(line);
        return sameLetters(name, "TEL") || sameLetters(name, "X-MS-TEL");
    }

    void writeHeldTel(std::string &out)
    {
        out += std::string_view(held).substr(
            rewriteTel({held.data(), 0}, held, heldLine, true, out));
        held.clear();
    }
    std::size_t rewriteTel(std::string_view before, std::string_view property, std::size_t line,
        bool mayBeFolded, std::string &out);

    State state = State::Properties;
    std::string held; // the TEL property, folds and all
    std::size_t heldLine = 0;
    std::string unfolded;          // its value, unfolded
    std::vector<std::size_t> from; // where each byte of it stands in held
};

// The colon that ends a property's name and parameters: the first outside a
// quoted parameter.
std::size_t colonOf(std::string_view property)
{
    const std::size_t colon = firstOf(property, 0, ':', '"');
    if (colon == property.size() || property[colon] == ':')
        return colon; // as most properties are
    std::size_t at = 0;
    for (bool quotedParameter = false; at < property.size(); ++at) {
        if (property[at] == '"')
            quotedParameter = !quotedParameter;
        else if (property[at] == ':' && !quotedParameter)
            break;
    }
    return at;
}

// A TEL property, unfolded to read its value, its number rewritten: appends
// `before` (the bytes just before it, still to be written), the property up
// to its number and what the number becomes, and gives where the bytes
// after the number start in the property, to go as they came; or appends
// `before` alone and gives 0, when the whole property goes as it came. The
// number keeps no fold of its own; a property that cannot hold one is not
// searched for it.
std::size_t VCardReader::rewriteTel(std::string_view before, std::string_view property,
    std::size_t line, bool mayBeFolded, std::string &out)
{
    const std::string_view raw = withoutLineEnd(property);
    const std::size_t start = out.size();
    // As most TEL lines: no quoted parameter and no B, so no encoding
    // named, and the number alone in the value, read at once; a value the
    // quick field takes holds no fold.
    if (const std::size_t stop = firstOf(raw, 0, ':', '"', 'b', 'B');
        stop < raw.size() && raw[stop] == ':') {
        // `before` ends where the property starts: one copy for both.
        out.append(before.data(), before.size() + stop + 1);
        if (quickField(raw.substr(stop + 1), out))
            return raw.size();
        out.resize(start);
    }
    const std::size_t colon = colonOf(raw);
    const std::string_view parameters = raw.substr(0, colon);
    std::string_view value = raw.substr(std::min(colon + 1, raw.size()));
    // Where each byte of the value stands in the property as written: where
    // it is folded, each line end and the blank after it are not the value's.
    const std::size_t valueStart = raw.size() - value.size();
    const bool folded = mayBeFolded && value.find('\n') != value.npos;
    if (folded) {
        unfolded.clear();
        from.clear();
        for (std::size_t i = valueStart; i < raw.size(); ++i) {
            if (raw[i] == '\r' || raw[i] == '\n') {
                i += raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? 2u : 1u;
                continue;
            }
            unfolded += raw[i];
            from.push_back(i);
        }
        value = unfolded;
    }
    const auto written = [&](std::size_t i) { return folded ? from[i] : valueStart + i; };
    std::size_t offset = 0;
    std::string_view number = value;
    if (sameLetters(value.substr(0, 4), "tel:")) {
        offset = 4;
        number = value.substr(4, value.find(';') == value.npos ? value.npos : value.find(';') - 4);
    }
    if (!number.empty() && !encodedForTransport(parameters)) {
        out.append(before.data(), before.size() + written(offset));
        if (field(number, out, line) == Verdict::Converted)
            return written(offset + number.size() - 1) + 1;
        out.resize(start);
    }
    out += before;
    return 0;
}

} // namespace

std::unique_ptr<Reader> vcardReader()
{
    return std::make_unique<VCardReader>();
}

} // namespace rewriting
