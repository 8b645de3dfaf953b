// The command line: each argument, or each line of standard input, in; the
// text the window would show for it, out, one line each. Or whole files
// (vCard, CSV, lists) with their old numbers converted and nothing else
// changed.
#include <cli/command_line.h>

#include <cli/stream.h>
#include <cli/system.h>
#include <conversion/convert.h>
#include <conversion/utf8.h>
#include <convqvr/version.h>
#include <rewriting/formats.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

using rewriting::Format;

// --help, with the kinds of file and the telephone words from their tables.
std::string usage()
{
    // `options` gathers each format's help lines and `modes` gathers the format options joined by
    // "|", which go into the third usage line.
    std::string options, modes;
    for (const rewriting::FormatFacts &facts : rewriting::formats) {
        modes += (modes.empty() ? "" : "|") + std::string(facts.option);
        std::string said(facts.said);
        // Each line break in a format's description gets 19 spaces after it, so that continuation
        // lines start in the same column as the description's first line.
        for (std::size_t at = said.find('\n'); at != said.npos; at = said.find('\n', at + 1))
            said.replace(at, 1, "\n" + std::string(19, ' '));
        // The option is padded to 17 characters. With the two leading spaces, its description
        // starts at column 19, the same indent used for continuation lines.
        options += "  " + std::string(facts.option) + std::string(17 - facts.option.size(), ' ')
            + said + "\n";
        if (facts.format == Format::Csv) {
            // The names, wrapped under the option's text.
            std::string line(19, ' ');
            for (const std::string_view &name : rewriting::telephoneColumns) {
                // The loop variable is a reference into the table itself, so comparing addresses
                // finds the last name, which gets no comma.
                const bool last = &name == &rewriting::telephoneColumns.back();
                const std::string word = std::string(name) + (last ? "" : ",");
                // A line is wrapped before it would reach 76 characters, and the new line starts
                // with the same 19-space indent.
                if (line.size() + word.size() >= 76) {
                    options += line + "\n";
                    line.assign(19, ' ');
                }
                // `line.size() > 19` means a word already follows the indent, so only then does a
                // space go before the next word.
                line += (line.size() > 19 ? " " : "") + word;
            }
            options += line
                + "\n                   (casse, accents, ponctuation et numéros à part)\n"
                + "  --colonne NOM    avec " + std::string(facts.option) + " ou "
                + std::string(rewriting::factsOf(Format::Workbook).option)
                + ", la colonne NOM au lieu de\n                   celles-là ; se répète\n";
        }
    }
    // The fixed help text, with the format options spliced into the third usage line and their
    // descriptions spliced in before `--verbeux`.
    return R"(Usage : convqvr [NUMÉRO]...
  ou : convqvr -
  ou : convqvr )"
        + modes + R"( [OPTION]... [FICHIER]...
Convertit les numéros de téléphone français à 8 chiffres en numéros à
10 chiffres. Sans argument, ouvre la fenêtre de conversion.

Pour chaque NUMÉRO, écrit une ligne : s'il n'a que des chiffres, ce que la
fenêtre montrerait pour lui ; écrit comme on l'écrit (42 12 34 56,
(1) 45.67.89.01...), le numéro à 10 chiffres dans le même style, un numéro
déjà à 10 chiffres tel quel, ou ?????????? si aucune règle ne s'applique.

  -          convertit l'entrée standard ligne à ligne : une ligne écrite
             pour chaque ligne lue, fins de ligne LF ou CRLF
  --         ce qui suit est un numéro, même s'il commence par « - »
  --help     affiche cette aide et quitte
  --version  affiche la version et quitte

Fichiers entiers, écrits sur la sortie standard (l'entrée standard sans
FICHIER ou pour « - ») : les numéros à 8 chiffres écrits comme on les
écrit (42 12 34 56, (1) 45.67.89.01, 16 42 12 34 56, +33 42 12 34 56...)
deviennent des numéros à 10 chiffres écrits dans le même style ; tout le
reste est recopié octet pour octet. Le fichier lu n'est jamais modifié.

)" + options
        + R"(  --verbeux        dit chaque conversion, avec son fichier et sa ligne, et
                   compte, pour chaque fichier, les numéros convertis,
                   laissés tels quels et signalés

Un numéro à 8 chiffres qu'aucune règle ne convertit est laissé tel quel et
signalé sur la sortie d'erreur, avec son fichier et sa ligne.

Un classeur est lu en entier avant que rien n'en soit écrit : abîmé,
protégé par un mot de passe, ancien .xls ou autre chose qu'un classeur, il
est signalé et rien n'est écrit. Une cellule convertie devient du texte.

Code de retour : 0 si tout va bien ; 1 si une ligne ou un argument n'est pas
de l'UTF-8 valide (sa ligne reste vide), si un fichier ne peut pas être lu,
si un CSV ou un classeur n'a pas la colonne demandée ou n'a aucune colonne
de téléphone (il est alors recopié tel quel), si un CSV a des guillemets
jamais fermés, si un classeur ne peut pas être lu, ou si l'écriture échoue ;
2 pour une option inconnue ou mal employée, ou pour un classeur écrit sur un
terminal.

Exemples :
  convqvr 42123456 05123456
  convqvr "42 12 34 56" "(1) 45.67.89.01"
  convqvr --vcard carnet.vcf > carnet-10.vcf
  convqvr --csv --colonne Portable membres.csv > membres-10.csv
  convqvr --tableur membres.xlsx > membres-10.xlsx
  convqvr --liste < numeros.txt
)";
}

// The version and organisation macros are joined to the text at compile time.
constexpr std::string_view version = "Conversion QVR " CONVQVR_VERSION R"(
Copyright © 2026 )" CONVQVR_ORGANIZATION R"(.
Licence Expat (MIT) <https://opensource.org/license/mit>.
Ceci est un logiciel libre : vous êtes libre de le modifier et de le redistribuer.
Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.
)";

void say(std::FILE *err, std::string_view what)
{
    // `%.*s` prints exactly `what.size()` bytes, since a string_view need not end in a null byte.
    std::fprintf(err, "convqvr: %.*s\n", int(what.size()), what.data());
}

// An argument that is not an option, where it stands, and whether it came
// after "--", which makes "-" a number like any other.
struct Operand
{
    std::string_view text;
    // One-based index among the arguments, or 0 for the standard input that `run` adds when a
    // format has no file.
    std::size_t position;
    bool literal;
};

struct Settings
{
    // Unset means each operand is a number. Set means each operand is a whole file of that format.
    std::optional<Format> format;
    // Names from `--colonne`, in the order given, with repeats kept.
    std::vector<std::string> columns;
    bool verbose = false;
    std::vector<Operand> operands;
};

// The window's text for a text of UTF-8, appended; false when it is not
// UTF-8.
bool appendShown(std::string_view bytes, std::u32string &characters, std::string &out)
{
    // Lists of numbers are mostly ASCII, which converts byte for byte.
    unsigned char seen = 0;
    // OR-ing every byte leaves the high bit set only if some byte is 0x80 or more. For "42123456",
    // `seen` stays under 0x80 and the bytes are converted as they stand.
    for (char b : bytes)
        seen |= static_cast<unsigned char>(b);
    if (seen < 0x80) {
        conversion::appendConversion(bytes, out);
        return true;
    }
    // `characters` is a buffer reused between calls, which avoids an allocation for each text.
    if (!conversion::decodeUtf8(bytes, characters))
        return false;
    conversion::appendUtf8(conversion::convert(characters), out);
    return true;
}

// Standard input a line at a time, each answered as the window would.
class ShownLines final : public rewriting::LineReader
{
public:
    // The line end is copied, so the view the caller passed need not outlive the reader.
    explicit ShownLines(std::string_view end_)
        : LineReader(std::numeric_limits<std::size_t>::max())
        , end(end_)
    {
    }

private:
    // Whatever the line holds, exactly one line is written for it: its converted text, or nothing,
    // then `end`.
    bool line(std::string_view text, bool, std::string &out) override
    {
        // One LF is removed, then every CR before it, so "42123456\r\r\n" is read as "42123456".
        if (text.ends_with('\n'))
            text.remove_suffix(1);
        while (text.ends_with('\r'))
            text.remove_suffix(1);
        // The empty line keeps the output in step with the input.
        if (!appendShown(text, characters, out))
            problem(lines, "ce n'est pas de l'UTF-8 valide");
        out += end;
        // The line is fully answered in `out` here.
        return false;
    }

    // Lines of eight digits, as lists of numbers are: answered here, many at
    // a time, from the rules' table of first pairs when it tells the whole
    // answer; through the rules otherwise.
    std::size_t quickLines(std::string_view text, char lineEnd, std::string &out) override
    {
        std::array<char, 4096> made; // written a block at a time, not a call a line
        // With an end longer than 64 bytes, nothing is answered here: 0 bytes are taken.
        if (end.size() > 64)
            return 0;
        // `at` is where the next line starts in `text`, and `size` is how many bytes of `made` are
        // composed and not yet appended.
        std::size_t at = 0, size = 0;
        for (;;) {
            // A CR before an LF is no part of the line; where lines end in CR, a
            // second one ends an empty line.
            const std::size_t rest = text.size() - at,
                              returns = lineEnd == '\n' && rest > 9 && text[at + 8] == '\r';
            // The loop stops at the first line that is not exactly eight bytes followed by the
            // line end, or that is not wholly in `text`. For example, "4212345\n" has its LF at
            // index 7, not 8, so the loop stops.
            if (rest <= 8 + returns || text[at + 8 + returns] != lineEnd)
                break;
            const std::string_view digits = text.substr(at, 8);
            // The eight bytes are copied into one word so that `eightDigits` can test them all at
            // once.
            std::uint64_t word;
            std::memcpy(&word, digits.data(), 8);
            if (!conversion::eightDigits(word))
                break;
            // An answer is at most 14 bytes ("04.42.12.34.56") plus the end, so the block is
            // appended to `out` before it could overflow.
            if (size + 14 + end.size() > made.size()) {
                out.append(made.data(), size);
                size = 0;
            }
            const conversion::Eight eight = conversion::findEight(digits.data());
            char *to = made.data() + size;
            // The same ten question marks that the rules write for an unknown first pair.
            if (eight.noRule) {
                std::memset(to, '?', 10);
                to += 10;
            } else if (eight.whole && eight.kept == 0) {
                // Its prefix of two, then the pairs, each after a dot.
                std::memcpy(to, eight.prefix.data(), 2);
                to += 2;
                for (std::size_t k = 0; k < 8; k += 2, to += 3) {
                    to[0] = '.';
                    std::memcpy(to + 1, digits.data() + k, 2);
                }
            } else {
                // Every other case goes through the full rules: pairs that are dropped (such as
                // 05, which becomes 0800 and keeps six digits) and pairs with no prefix (such as
                // 36). The composed block is appended first so that output order is kept.
                out.append(made.data(), size);
                conversion::appendConversion(digits, out);
                // The block is now empty, so the end is composed at its start.
                to = made.data();
            }
            for (char c : end) // a byte or two: no call
                *to++ = c;
            size = std::size_t(to - made.data());
            // The eight digits, the optional CR, and the line end are passed over.
            at += 9 + returns;
            ++lines;
        }
        out.append(made.data(), size);
        // The number of bytes answered, which is 0 when the first line does not fit these
        // conditions.
        return at;
    }

    std::string end;
    std::u32string characters;
};

// Converts one text after another, and says what went wrong where.
class Converter
{
public:
    // `output` buffers text for `streams.out` until `put` or `flush` writes it.
    Converter(Streams streams_, std::string_view end_)
        : streams(streams_)
        , output(streams_.out)
        , end(end_)
    {
    }

    // A number given as an argument: digits alone as the window shows them;
    // written as people write it, as a line of a list reads.
    bool argument(std::string_view bytes, std::size_t position)
    {
        std::string &out = output.buffer();
        const bool digits
            = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Every argument is checked for UTF-8 first. An invalid one is reported, sets status 1,
        // and leaves an empty line followed by `end`.
        if (!conversion::decodeUtf8(bytes, characters)) {
            problem("argument " + std::to_string(position) + " : ce n'est pas de l'UTF-8 valide");
        } else if (digits) {
            // Digits alone are shown as the window would show them; for example, "42123456" gives
            // "04.42.12.34.56".
            appendShown(bytes, characters, out);
        } else {
            // `start` marks where `rewriteField` begins writing, so that its text can be
            // discarded.
            const std::size_t start = out.size();
            const rewriting::Verdict verdict = rewriting::rewriteField(bytes, out);
            // NoRule discards the rewritten field in favour of ten question marks. Unchanged means
            // no old number was found, so the argument is shown as the window would show it.
            // Converted and NewPlan keep `rewriteField`'s text.
            if (verdict == rewriting::Verdict::NoRule) {
                out.resize(start);
                out += "??????????";
            } else if (verdict == rewriting::Verdict::Unchanged) {
                out.resize(start);
                appendShown(bytes, characters, out);
            }
        }
        out += end;
        // When the write fails, `failed()` reports it and returns false, which makes `run` stop.
        return output.put() || failed();
    }

    bool standardInput()
    {
        ShownLines lines(end);
        // Standard input has no file name, so its reports start with just "ligne N : ".
        return streamed(lines, "-", [](const rewriting::Report &report) {
            return "ligne " + std::to_string(report.line) + " : ";
        });
    }

    // A whole file, its old numbers converted, written as it is read; "-"
    // is standard input.
    bool rewriteFile(Operand name, const Settings &settings)
    {
        const std::string file(name.text);
        // This is called only when a format is set, so dereferencing `settings.format` is valid
        // here.
        const auto reader = rewriting::readerOf(*settings.format, settings.columns);
        reader->listConversions(settings.verbose);
        const bool writing = streamed(*reader, name.text, [&](const rewriting::Report &report) {
            // A report's place, such as a cell, is preferred to its line. A report with neither
            // names only the file.
            if (!report.place.empty())
                return file + ":" + report.place + ": ";
            return report.line ? file + ":" + std::to_string(report.line) + ": " : file + " : ";
        });
        // The counts are given only when writing did not fail.
        if (writing && settings.verbose)
            say(streams.err, file + " : " + rewriting::said(reader->counts()));
        return writing;
    }

    int finish()
    {
        // The last flush: if it fails, the status becomes `writeFailed`.
        if (!output.flush())
            failed();
        // 0, 1 or `writeFailed`; `run` turns `writeFailed` into 1.
        return status;
    }

private:
    template <typename Where>
    bool streamed(rewriting::Reader &reader, std::string_view name, Where where)
    {
        // "-" means standard input here even when it came after "--".
        const bool standard = name == "-";
        std::FILE *in = standard ? streams.in : openForReading(name);
        // A file that cannot be opened is reported and sets status 1, but returning true lets the
        // next operand be processed.
        if (!in) {
            problem(std::string(name) + " : " + std::strerror(errno));
            return true;
        }
        // A reader that reads the file again needs one it can go back in.
        std::FILE *copy = nullptr;
        // When the reader must read the input twice and the stream cannot be rewound, its content
        // is first copied into a temporary file, which is then read instead.
        if (reader.again() && !readAgain(in)) {
            copy = temporaryFile();
            if (!copy || !copied(in, copy)) {
                // errno is saved before `fclose` can change it.
                const int error = errno;
                if (copy)
                    std::fclose(copy);
                if (!standard)
                    std::fclose(in);
                problem((standard ? "" : std::string(name) + " : ")
                    + "copie temporaire impossible : " + std::strerror(error));
                return true;
            }
            if (!standard)
                std::fclose(in);
            in = copy;
        }
        // Reports are said as the stream progresses. A problem sets status 1 unless a status is
        // already set, so `writeFailed` is never overwritten.
        const Streamed done = stream(in, reader, output, [&] {
            for (const rewriting::Report &r : reader.reports()) {
                say(streams.err, where(r) + r.said);
                if (r.problem)
                    status = status ? status : 1;
            }
            reader.reports().clear();
        });
        // Saved straight after `stream` so the read error message gives its cause.
        const int error = errno;
        // The caller's standard input is left open; only a file opened here or a temporary copy is
        // closed.
        if (!standard || copy)
            std::fclose(in);
        if (done == Streamed::ReadFailed)
            problem((standard ? "" : std::string(name) + " : ")
                + "erreur de lecture : " + std::strerror(error));
        // A failed read is reported but still returns true; only a failed write stops further
        // work.
        return done != Streamed::WriteFailed || failed();
    }

    static bool copied(std::FILE *from, std::FILE *to)
    {
        std::string block(blockSize, '\0');
        // `readSome` gives the byte count, 0 at the end of input, and a negative value on error. A
        // short write also fails the copy.
        for (long got; (got = readSome(from, block.data(), block.size())) != 0;) {
            if (got < 0 || std::fwrite(block.data(), 1, std::size_t(got), to) != std::size_t(got))
                return false;
        }
        // The copy is flushed and rewound, so that reading starts from its first byte.
        return std::fflush(to) == 0 && readAgain(to);
    }

    void problem(std::string_view what)
    {
        say(streams.err, what);
        // The first status set is kept.
        status = status ? status : 1;
    }

    // A reader that went away wants nothing more, not even a word.
    bool failed()
    {
        // A write failure is reported once, and not at all when the reader is gone. Later calls
        // just keep the status.
        if (status != writeFailed && !output.readerGone())
            say(streams.err, std::string("erreur d'écriture : ") + std::strerror(output.error()));
        status = writeFailed;
        return false;
    }

    // A distinct value, so that later problems cannot replace a write failure. `run` turns it into
    // exit status 1.
    static constexpr int writeFailed = -1;
    Streams streams;
    Output output;
    std::string end;
    std::u32string characters;
    int status = 0;
};

// Reads the options, so that a mistyped one writes nothing at all, and
// leaves the operands; the exit status when there is nothing more to do.
std::optional<int> readOptions(
    std::span<const std::string_view> arguments, Streams streams, Settings &settings)
{
    // Misuse is reported with the help hint and gives exit status 2.
    const auto misused = [&](const std::string &what) {
        say(streams.err, what);
        std::fputs("Essayez « convqvr --help » pour plus d'informations.\n", streams.err);
        return 2;
    };
    std::string options;
    // The format options are listed in the French style for messages: with three options a, b and
    // c, the list reads "a, b et c".
    for (const rewriting::FormatFacts &facts : rewriting::formats)
        options += (options.empty()                                           ? ""
                           : facts.format == rewriting::formats.back().format ? " et "
                                                                              : ", ")
            + std::string(facts.option);
    const std::string csv(rewriting::factsOf(Format::Csv).option);
    bool reading = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const auto *format = std::find_if(rewriting::formats.begin(), rewriting::formats.end(),
            [&](const rewriting::FormatFacts &facts) { return facts.option == argument; });
        // Everything after "--" is an operand, as is any argument shorter than two bytes ("-" or
        // "") or not starting with '-'. So "-4212" is read as an option and is unknown.
        if (!reading || argument.size() < 2 || !argument.starts_with('-')) {
            // Positions are one-based; a literal operand came after "--".
            settings.operands.push_back({argument, i + 1, !reading});
        } else if (argument == "--") {
            reading = false;
        } else if (argument == "--help" || argument == "--version") {
            Output out(streams.out);
            out.buffer() = argument == "--help" ? usage() : std::string(version);
            if (out.flush())
                return 0;
            if (!out.readerGone())
                say(streams.err, std::string("erreur d'écriture : ") + std::strerror(out.error()));
            return 1;
        } else if (argument == "--colonne" || argument.starts_with("--colonne=")) {
            // "--colonne" as the last argument is misuse. "--colonne=Tel" gives "Tel", since
            // "--colonne=" is ten bytes long.
            if (argument == "--colonne" && i + 1 == arguments.size())
                return misused("l'option « --colonne » demande un NOM");
            settings.columns.emplace_back(
                argument == "--colonne" ? arguments[++i] : argument.substr(10));
        } else if (argument == "--verbeux") {
            settings.verbose = true;
        } else if (format == rewriting::formats.end()) {
            return misused("option inconnue « " + std::string(argument) + " »");
        } else if (settings.format && *settings.format != format->format) {
            return misused("un seul de " + options + " à la fois");
        } else {
            settings.format = format->format;
        }
    }
    const std::string workbook(rewriting::factsOf(Format::Workbook).option);
    // These checks run after the loop, so the order of the options does not matter.
    if (!settings.columns.empty() && settings.format != Format::Csv
        && settings.format != Format::Workbook)
        return misused("l'option « --colonne » va avec " + csv + " ou " + workbook);
    // No file is accepted: standard input is used then.
    if (settings.format == Format::Workbook && settings.operands.size() > 1)
        return misused(workbook + " convertit un seul classeur à la fois");
    // Written to a terminal, a workbook is garbage, and lost.
    if (settings.format == Format::Workbook && isTerminal(streams.out)) {
        // This message is given without the help hint, but still with exit status 2.
        say(streams.err,
            "un classeur converti ne s'écrit pas sur un terminal : redirigez la sortie (> "
            "classeur-10.xlsx)");
        return 2;
    }
    // `--verbeux` only has meaning for whole files.
    if (settings.verbose && !settings.format)
        return misused("l'option « --verbeux » va avec " + options);
    // No status here means the operands are to be converted.
    return std::nullopt;
}

} // namespace

int run(std::span<const std::string_view> arguments, Streams streams, std::string_view end)
{
    Settings settings;
    if (const std::optional<int> status = readOptions(arguments, streams, settings))
        return *status;
    // A file format with no file reads standard input, with position 0.
    if (settings.format && settings.operands.empty())
        settings.operands.push_back({"-", 0, false});

    Converter converter(streams, end);
    for (const Operand &operand : settings.operands) {
        bool writing = true;
        // With a format, every operand is a file. Without one, "-" reads standard input unless it
        // came after "--", where it is an argument like any other.
        if (settings.format)
            writing = converter.rewriteFile(operand, settings);
        else if (operand.text == "-" && !operand.literal)
            writing = converter.standardInput();
        else
            writing = converter.argument(operand.text, operand.position);
        // Only a failed write stops the loop; other problems let later operands run.
        if (!writing)
            break;
    }
    const int status = converter.finish();
    // `writeFailed` becomes exit status 1.
    return status < 0 ? 1 : status;
}

} // namespace cli
