/*
 * Turns the argument list into a filled Options, or into the reason why there is nothing to run.
 * ParseArguments hands a Grammar the Options to fill; CLI11 writes the plain values straight into
 * them while parsing, and the step for the chosen command then checks the rest: input counts, the
 * words for format and colour, the streams and the single use of standard input. That step has to
 * follow the parse and the refusal of leftovers, since it relies on a command having been found.
 * Refusals travel as exceptions, which ParseArguments turns into a ParseOutcome.
 */
#include "ArgumentParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

namespace tessmark::cli {
namespace {

struct UsageError {
    std::string message;
};

// Keeps empty pieces, so "a,,b" gives "a", "" and "b", and "a," gives "a" and "". The caller
// relies on this to find and refuse a missing file name.
std::vector<std::string> SplitOnCommas(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = list.find(',', begin);
        parts.push_back(list.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos)
            return parts;
        begin = comma + 1;
    }
}

// "STREAM=FILE[,FILE...]" for --data, "STREAM=FILE" for --blob (a blob's
// file name is taken whole, commas included).
StreamSource ParseStreamSource(const std::string& option, const std::string& value,
                               StreamSource::Kind kind) {
    const char* expected =
        kind == StreamSource::Kind::Records ? "STREAM=FILE[,FILE...]" : "STREAM=FILE";
    const std::size_t equals = value.find('=');
    // Only the first '=' separates, so "S=a=b" names stream "S" and file "a=b". Both sides must
    // hold something: "=a" and "S=" are refused here.
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
        throw UsageError{option + " expects " + expected + ", not '" + value + "'"};
    StreamSource source;
    source.kind = kind;
    source.stream = value.substr(0, equals);
    const std::string files = value.substr(equals + 1);
    if (kind == StreamSource::Kind::Blob)
        source.files.push_back(files);
    else
        source.files = SplitOnCommas(files);
    // Can strike only for a list, as with "S=a,,b"; a blob's single name was found to be non-empty
    // above.
    if (std::any_of(source.files.begin(), source.files.end(),
                    [](const std::string& file) { return file.empty(); }))
        throw UsageError{option + " expects " + expected + ", not '" + value + "'"};
    return source;
}

// The mark-up (given as '-' or not given at all) and every --data or
// --blob file named '-' all come from standard input.
bool ReadsStandardInputTwice(const Options& options) {
    // Looks at the first input alone, which is enough for a command that takes at most one.
    std::size_t uses = options.inputs.empty() || options.inputs.front() == "-" ? 1 : 0;
    for (const StreamSource& source : options.sources)
        uses += static_cast<std::size_t>(std::count(source.files.begin(), source.files.end(), "-"));
    return uses > 1;
}

// The command line's grammar: three commands, the common options before or
// after the command, the render options after it. The help is our own text.
class Grammar {
public:
    // The subcommands inherit the settings made on app_ before they are added, so fallthrough()
    // has to stay above the add_subcommand calls. The commands bind their files to the same
    // options_.inputs, which cannot mix because at most one command is accepted.
    explicit Grammar(Options& options) : options_(options) {
        // Options are "-x" and "--name" on every platform: on Windows, too, a
        // "/path" is a file, not an option (CLI11's default there).
        app_.allow_windows_style_options(false);
        app_.set_help_flag("-h,--help");
        app_.set_version_flag("--version", std::string());
        // Zero commands pass here so that RefuseExtras can report the missing or misspelt command.
        app_.require_subcommand(0, 1);
        // Lets an option that a command does not know be tried on app_, so "render --strict" works
        // like "--strict render".
        app_.fallthrough();
        app_.add_option("--module", options_.modulePath)->check(NonEmpty());
        app_.add_flag("--strict", options_.strict)->disable_flag_override();
        app_.add_flag("--quiet", options_.quiet)->disable_flag_override();

        render_ = app_.add_subcommand("render");
        renderSources_ = AddResolutionOptions(*render_);
        render_->add_option("FILE", options_.inputs);

        merge_ = app_.add_subcommand("merge");
        mergeSources_ = AddResolutionOptions(*merge_);
        merge_->add_option("-j,--jobs", options_.threads)->check(CLI::PositiveNumber);
        // The '!' makes the flag store false: giving --no-progress clears options_.progress, and
        // leaving it out keeps the default from Options.
        merge_->add_flag("!--no-progress", options_.progress)->disable_flag_override();
        merge_->add_option("FILES", options_.inputs);

        check_ = app_.add_subcommand("check");
        check_->add_option("FILE", options_.inputs);

        blobCommand_ = app_.add_subcommand("blob");
        blobCommand_->add_option("FILE", options_.inputs);

        // What no command knows is collected here, to be named in our words.
        app_.allow_extras();
    }

    // Throws CLI11's errors for what its grammar refuses, UsageError for the rest.
    void Parse(std::vector<std::string> args) {
        std::reverse(args.begin(), args.end()); // CLI11 takes them last first
        app_.parse(args);
        // Throws when no command was given, so the last branch below can only mean blob.
        RefuseExtras();
        if (render_->parsed())
            FinishRender();
        else if (merge_->parsed())
            FinishMerge();
        else if (check_->parsed())
            FinishCheck();
        else
            FinishBlob();
    }

private:
    struct SourceOptions {
        CLI::Option* data = nullptr;
        CLI::Option* blob = nullptr;
    };

    // The options render and merge share: how the template is resolved and
    // written, and the streams given on the command line.
    SourceOptions AddResolutionOptions(CLI::App& command) {
        command.add_option("--doc", options_.docPath);
        command.add_flag("--caption", options_.caption)->disable_flag_override();
        // Kept as plain words until FinishResolutionOptions, which names the accepted ones when it
        // refuses.
        command.add_option("--format", format_);
        command.add_option("--color", color_);
        command.add_option("-o,--output", options_.outputPath)->check(NonEmpty());
        SourceOptions sources;
        // TakeAll keeps the value of each repeated --data or --blob; FinishResolutionOptions
        // parses them once the whole line is read.
        sources.data =
            command.add_option("--data")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        sources.blob =
            command.add_option("--blob")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        return sources;
    }

    static CLI::Validator NonEmpty() {
        return CLI::Validator(
            [](std::string& value) { return value.empty() ? "needs a path" : std::string(); }, "");
    }

    // Passes only when a command was given and nothing is left over. Otherwise it reports the
    // first leftover alone, as specifically as it can: a word that is no option, an option that
    // belongs to another command, and last an unknown option.
    void RefuseExtras() const {
        const CLI::App* command = render_->parsed()        ? render_
                                  : merge_->parsed()       ? merge_
                                  : check_->parsed()       ? check_
                                  : blobCommand_->parsed() ? blobCommand_
                                                           : nullptr;
        const std::vector<std::string> extras = app_.remaining();
        if (extras.empty()) {
            if (command == nullptr)
                throw UsageError{"no command given (render, merge, check or blob)"};
            return;
        }
        std::string first = extras.front();
        // A lone "-" stands for standard input, so it counts as a word and not as an option.
        if (first.size() < 2 || first[0] != '-') {
            if (command == nullptr)
                throw UsageError{"unknown command '" + first +
                                 "' (expected render, merge, check or blob)"};
            throw UsageError{"unexpected argument '" + first + "'"};
        }
        // Cuts off an attached value, so that "--jobs=4" is looked up as "--jobs".
        first = first.substr(0, first.find('='));
        // With no command, "--jobs" is reported as merge's because render lacks it. "--doc", which
        // both have, goes on to the next test and is reported as render's.
        if (command == nullptr && merge_->get_option_no_throw(first) != nullptr &&
            render_->get_option_no_throw(first) == nullptr)
            throw UsageError{"option '" + first + "' belongs to merge, not the command line"};
        if (command != render_ && command != merge_ &&
            render_->get_option_no_throw(first) != nullptr)
            throw UsageError{"option '" + first + "' belongs to render, not " +
                             (command ? command->get_name() : std::string("the command line"))};
        throw UsageError{"unknown option '" + first + "'"};
    }

    // The streams must be added to options_.sources before standard input is counted: "render
    // --data S=-" reads it once for the mark-up and once for S, and is refused.
    void FinishRender() {
        options_.command = Command::Render;
        FinishResolutionOptions(*render_, renderSources_);
        if (options_.inputs.size() > 1)
            throw UsageError{"render takes one input FILE, not " +
                             std::to_string(options_.inputs.size())};
        if (ReadsStandardInputTwice(options_))
            throw UsageError{"standard input ('-') can be read only once"};
    }

    void FinishMerge() {
        options_.command = Command::Merge;
        FinishResolutionOptions(*merge_, mergeSources_);
        if (options_.inputs.size() != 2)
            throw UsageError{"merge takes a TEMPLATE and a RECORDS file, not " +
                             std::to_string(options_.inputs.size()) + " FILE" +
                             (options_.inputs.size() == 1 ? "" : "s")};
        // Counts across both inputs, where ReadsStandardInputTwice looks only at the first: "merge
        // t -" with "--data S=-" makes two.
        std::size_t standardInputs = 0;
        for (const std::string& input : options_.inputs)
            standardInputs += input == "-" ? 1 : 0;
        for (const StreamSource& source : options_.sources)
            standardInputs +=
                static_cast<std::size_t>(std::count(source.files.begin(), source.files.end(), "-"));
        if (standardInputs > 1)
            throw UsageError{"standard input ('-') can be read only once"};
    }

    void FinishResolutionOptions(const CLI::App& command, const SourceOptions& sources) {
        if (!format_.empty()) {
            static const std::map<std::string, OutputFormat> formats = {
                {"text", OutputFormat::Text},
                {"ansi", OutputFormat::Ansi},
                {"json", OutputFormat::Json},
                {"html", OutputFormat::Html}};
            const auto found = formats.find(format_);
            if (found == formats.end())
                throw UsageError{"--format must be text, ansi, json or html, not '" + format_ +
                                 "'"};
            options_.format = found->second;
        }
        if (!color_.empty()) {
            static const std::map<std::string, ColorWhen> whens = {{"auto", ColorWhen::Auto},
                                                                   {"always", ColorWhen::Always},
                                                                   {"never", ColorWhen::Never}};
            const auto found = whens.find(color_);
            if (found == whens.end())
                throw UsageError{"--color must be auto, always or never, not '" + color_ + "'"};
            options_.color = found->second;
        }
        // --data and --blob in command-line order: each occurrence takes the
        // next value of its option.
        std::size_t nextData = 0;
        std::size_t nextBlob = 0;
        // parse_order() lists an option once for each time it occurred, while results() holds the
        // values of one option. For "--data A=x --blob B=y --data C=z" the indexes run data 0,
        // blob 0, data 1, so sources gets A, B, C.
        for (const CLI::Option* option : command.parse_order()) {
            if (option == sources.data)
                options_.sources.push_back(ParseStreamSource(
                    "--data", sources.data->results().at(nextData++), StreamSource::Kind::Records));
            else if (option == sources.blob)
                options_.sources.push_back(ParseStreamSource(
                    "--blob", sources.blob->results().at(nextBlob++), StreamSource::Kind::Blob));
        }
    }

    void FinishCheck() {
        options_.command = Command::Check;
        if (options_.inputs.size() > 1)
            throw UsageError{"check takes one input FILE, not " +
                             std::to_string(options_.inputs.size())};
    }

    void FinishBlob() {
        options_.command = Command::Blob;
        if (options_.inputs.empty())
            throw UsageError{"blob needs at least one FILE"};
        if (std::count(options_.inputs.begin(), options_.inputs.end(), "-") > 1)
            throw UsageError{"standard input ('-') can be read only once"};
    }

    // Belongs to the caller and must outlive the Grammar, since the parse writes through it.
    Options& options_;
    CLI::App app_{"tessmark", "tessmark"};
    // These and the options in SourceOptions are owned by app_ and its commands, so they stay
    // valid as long as the Grammar.
    CLI::App* render_ = nullptr;
    CLI::App* merge_ = nullptr;
    CLI::App* check_ = nullptr;
    CLI::App* blobCommand_ = nullptr;
    SourceOptions renderSources_;
    SourceOptions mergeSources_;
    std::string format_;
    std::string color_;
};

} // namespace

// The handlers for help and version come before CLI::ParseError because CLI11 derives them from
// it; behind it they would be reported as usage errors. The handlers return a fresh ParseOutcome,
// so half-filled options do not reach the caller.
ParseOutcome ParseArguments(const std::vector<std::string>& args) {
    ParseOutcome outcome;
    try {
        Grammar grammar(outcome.options);
        grammar.Parse(args);
    } catch (const CLI::CallForHelp&) {
        return ParseOutcome{ParseOutcome::Action::ShowHelp, {}, {}};
    } catch (const CLI::CallForAllHelp&) {
        return ParseOutcome{ParseOutcome::Action::ShowHelp, {}, {}};
    } catch (const CLI::CallForVersion&) {
        return ParseOutcome{ParseOutcome::Action::ShowVersion, {}, {}};
    } catch (const CLI::ParseError& error) {
        return ParseOutcome{ParseOutcome::Action::UsageError, {}, error.what()};
    } catch (const UsageError& error) {
        return ParseOutcome{ParseOutcome::Action::UsageError, {}, error.message};
    }
    return outcome;
}

} // namespace tessmark::cli
