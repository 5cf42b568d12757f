#include "ArgumentParser.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tessmark::cli {
namespace {

struct UsageError {
    std::string message;
};

std::optional<Command> CommandNamed(std::string_view word) {
    if (word == "render")
        return Command::Render;
    if (word == "check")
        return Command::Check;
    if (word == "blob")
        return Command::Blob;
    return std::nullopt;
}

const char* CommandName(Command command) {
    switch (command) {
    case Command::Render:
        return "render";
    case Command::Check:
        return "check";
    case Command::Blob:
        return "blob";
    }
    return "?";
}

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
    if (std::any_of(source.files.begin(), source.files.end(),
                    [](const std::string& file) { return file.empty(); }))
        throw UsageError{option + " expects " + expected + ", not '" + value + "'"};
    return source;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    ParseOutcome Run() {
        ParseOutcome outcome;
        try {
            while (next_ < args_.size()) {
                const std::string& arg = args_[next_++];
                if (!optionsEnded_ && arg == "--") {
                    optionsEnded_ = true;
                } else if (!optionsEnded_ && arg.size() > 1 && arg[0] == '-') {
                    if (const auto action = TakeOption(arg, outcome.options))
                        return ParseOutcome{*action, {}, {}};
                } else {
                    TakePositional(arg, outcome.options);
                }
            }
            Finish(outcome.options);
        } catch (const UsageError& error) {
            return ParseOutcome{ParseOutcome::Action::UsageError, {}, error.message};
        }
        return outcome;
    }

private:
    // Returns an action that ends parsing (help, version), or nothing.
    std::optional<ParseOutcome::Action> TakeOption(const std::string& arg, Options& options) {
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
            }
        }
        const auto flag = [&] {
            if (inlineValue)
                throw UsageError{"option '" + name + "' takes no value"};
        };
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (next_ >= args_.size())
                throw UsageError{"option '" + name + "' needs a value"};
            return args_[next_++];
        };

        if (name == "-h" || name == "--help") {
            flag();
            return ParseOutcome::Action::ShowHelp;
        }
        if (name == "--version") {
            flag();
            return ParseOutcome::Action::ShowVersion;
        }
        if (name == "--module") {
            options.modulePath = value();
            if (options.modulePath->empty())
                throw UsageError{"option '--module' needs a path"};
            return std::nullopt;
        }
        if (name == "--strict" || name == "--quiet") {
            flag();
            (name == "--strict" ? options.strict : options.quiet) = true;
            return std::nullopt;
        }
        renderOnlyOptions_.push_back(name);
        if (name == "--doc") {
            options.docPath = value();
        } else if (name == "--caption") {
            flag();
            options.caption = true;
        } else if (name == "--format") {
            const std::string format = value();
            if (format == "text")
                options.format = OutputFormat::Text;
            else if (format == "json")
                options.format = OutputFormat::Json;
            else
                throw UsageError{"--format must be text or json, not '" + format + "'"};
        } else if (name == "--data") {
            options.sources.push_back(
                ParseStreamSource(name, value(), StreamSource::Kind::Records));
        } else if (name == "--blob") {
            options.sources.push_back(ParseStreamSource(name, value(), StreamSource::Kind::Blob));
        } else {
            throw UsageError{"unknown option '" + name + "'"};
        }
        return std::nullopt;
    }

    void TakePositional(const std::string& arg, Options& options) {
        if (commandGiven_) {
            options.inputs.push_back(arg);
            return;
        }
        const std::optional<Command> command = CommandNamed(arg);
        if (!command)
            throw UsageError{"unknown command '" + arg + "' (expected render, check or blob)"};
        options.command = *command;
        commandGiven_ = true;
    }

    void Finish(const Options& options) const {
        if (!commandGiven_)
            throw UsageError{"no command given (render, check or blob)"};
        const char* command = CommandName(options.command);
        if (options.command != Command::Render && !renderOnlyOptions_.empty())
            throw UsageError{"option '" + renderOnlyOptions_.front() + "' belongs to render, not " +
                             command};
        if (options.command == Command::Blob) {
            if (options.inputs.empty())
                throw UsageError{"blob needs at least one FILE"};
            if (std::count(options.inputs.begin(), options.inputs.end(), "-") > 1)
                throw UsageError{"standard input ('-') can be read only once"};
        } else if (options.inputs.size() > 1) {
            throw UsageError{std::string(command) + " takes one input FILE, not " +
                             std::to_string(options.inputs.size())};
        }
        if (options.command == Command::Render && ReadsStandardInputTwice(options))
            throw UsageError{"standard input ('-') can be read only once"};
    }

    // The mark-up (given as '-' or not given at all) and every --data or
    // --blob file named '-' all come from standard input.
    static bool ReadsStandardInputTwice(const Options& options) {
        std::size_t uses = options.inputs.empty() || options.inputs.front() == "-" ? 1 : 0;
        for (const StreamSource& source : options.sources)
            uses +=
                static_cast<std::size_t>(std::count(source.files.begin(), source.files.end(), "-"));
        return uses > 1;
    }

    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
    bool commandGiven_ = false;
    std::vector<std::string> renderOnlyOptions_;
};

} // namespace

ParseOutcome ParseArguments(const std::vector<std::string>& args) {
    return Parser(args).Run();
}

} // namespace tessmark::cli
