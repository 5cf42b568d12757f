/*
 * Writes messages to standard error and results to standard output, and formats codes and counts
 * as text. Both ways out end in WriteAll, which works on the bare descriptor without stdio
 * buffering.
 */
#include "Console.h"

#include "TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tessmark::cli {

// write() may take only part of the bytes, so the rest is offered again; a call interrupted by a
// signal is repeated. On false, errno still holds the reason, which WriteStdout reads.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace {

void WriteErrorLine(std::string_view prefix, std::string_view message, bool verbatim) {
    std::string line(prefix);
    // ShowControls applies only when standard error is a terminal; a file or pipe gets the message
    // unchanged.
    if (!verbatim && IsTerminal(STDERR_FILENO))
        line += ShowControls(message);
    else
        line.append(message);
    line.push_back('\n');
    WriteAll(STDERR_FILENO, line); // nowhere left to report a failure
}

} // namespace

void PrintError(std::string_view message) {
    WriteErrorLine("tessmark: ", message, false);
}

void PrintLine(std::string_view message) {
    WriteErrorLine("", message, false);
}

void PrintErrorVerbatim(std::string_view message) {
    WriteErrorLine("tessmark: ", message, true);
}

bool WouldReadTerminal(bool fileNamed) {
    return !fileNamed && ::isatty(STDIN_FILENO) == 1;
}

bool WriteStdout(std::string_view bytes, std::string& error) {
    if (WriteAll(STDOUT_FILENO, bytes))
        return true;
    error = std::strerror(errno);
    return false;
}

std::string HexCode(HRESULT hr) {
    // At most 11 are used: "0x", eight digits and the NUL.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string DescribeCode(HRESULT hr) {
    const codes::Description* description = codes::Describe(hr);
    if (description == nullptr)
        return HexCode(hr);
    return std::string(description->name) + " (" + HexCode(hr) + "): " + description->meaning;
}

std::string GroupedDigits(std::size_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so 1234567 becomes 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

} // namespace tessmark::cli
