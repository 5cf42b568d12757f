/*
 * Holds the fixed wording the program prints about itself: the full help, the version line and the
 * hint for a wrong call. The three functions share no state, take no input and build a new string
 * on each call, so their order does not matter. Two macros from the build supply the version and
 * the folder of the installed module, and the check below stops compilation with a readable
 * message when either is not defined. Printing is left to the caller, which also picks the stream.
 */
#include "HelpText.h"

#if !defined(TESSMARK_VERSION) || !defined(TESSMARK_INSTALLED_MODULE_DIR)
#error "TESSMARK_VERSION and TESSMARK_INSTALLED_MODULE_DIR must be defined by the build"
#endif

namespace tessmark::cli {

// The text describes behaviour that lives in other files, and nothing in the code ties the two
// together, so a change there needs the same change here. Examples are the "st-" class names and
// their replaced characters (StyleClassName), "-" for standard input (ReadBytes) and the refusal
// of NUL characters (ReadDescriptor and ReadUtf16Text). Figures such as 2147483647 and 16,777,216
// are typed out by hand, while the error from ReadBytes prints the limit it was given, so help and
// message can drift apart when a limit changes.
std::string HelpText() {
    // In a raw literal, backslashes, quotes and line breaks stand as typed, so C:\Letters needs no
    // doubling. The text starts right behind the opening parenthesis, as a line break there would
    // print an empty first line. A closing parenthesis directly followed by a double quote ends
    // the literal, so the wording must not contain that pair. It is used once before the end, at
    // --module, to join in TESSMARK_INSTALLED_MODULE_DIR, which must itself be a string literal,
    // since only adjacent literals are merged: "../lib" gives "else ../lib/Tessmark.so relative to
    // it". The spaces around the macro keep it a separate token.
    return R"(Usage: tessmark [COMMON OPTIONS] render [OPTIONS] [FILE...|-]
       tessmark [COMMON OPTIONS] merge [OPTIONS] TEMPLATE RECORDS|-
       tessmark [COMMON OPTIONS] check [FILE...|-]
       tessmark [COMMON OPTIONS] blob FILE... > out.blob

Renders tagged text with the Tessmark module, loaded with dlopen as a host
application loads it.

Commands:
  render   resolve the mark-up in each FILE (or standard input) in turn and
           print the output
  merge    resolve the TEMPLATE once per <record> of the RECORDS file (or
           standard input), on every core, in record order
  check    tell whether each FILE (or standard input) is tagged text, that is,
           opens with "<?xml" and parses: prints "tagged text" or
           "not tagged text" and why, on standard error
  blob     write one source-data blob to standard output, one record per FILE,
           in order (what --blob reads)
  render and check with several FILEs head each one's output "==> FILE <=="
  (a blank line between two), as head(1) heads files.

Options of render:
  --doc PATH     the host document's path, passed to the module as given, a
                 relative PATH taken from the current folder. The module
                 splits the file name (docname) from the folder (docpath) at
                 the last separator, '/' or '\', so both
                 /home/a/letters/welcome.doc and C:\Letters\welcome.doc give
                 welcome.doc and its folder ("/" for a file directly under /).
                 lastmodified and datecreated read the file times through that
                 path, so they show a time only for an existing file. Without
                 --doc, docname and docpath render as "<docname/>" and
                 "<docpath/>", and the file times as nothing.
  --caption      render captions instead of values (mode 1)
  --format text  print the text runs as plain text, each paragraph break as a
                 line end once some text has been written; a line end is added
                 at the end when the output is not empty and does not end with
                 one (the default)
  --format ansi  as text, with each style that shows in its own colour or
                 attribute: runs in their style's, and a paragraph with a style
                 opened by a "¶" in that style's; a legend on standard error
                 lists the styles shown and their looks. Plain text unless
                 --color says otherwise
  --format json  print a JSON array with one object per sink call, one object
                 per line: {"call":"begin"},
                 {"call":"text","text":"...","style":"..."} and
                 {"call":"paragraph","style":"..."}; a null text or style
                 is JSON null
  --format html  one self-contained HTML page: a block per paragraph, with its
                 paragraph style's class and name, a span per run with a CSS
                 class per style ("st-" and the style's name, any character
                 other than A-Z, a-z, 0-9, '-' and '_' as '_') and the style's
                 name shown on hover, and a legend of the styles; caption mode
                 is marked on the page
  --css FILE     for --format html: the page's stylesheet, in place of the
                 default one
  --color WHEN   for --format ansi: auto (the default: colours when the output
                 is a terminal, TERM is not "dumb" and NO_COLOR is not set),
                 always or never
  -o, --output FILE
                 write the output to FILE instead of standard output: into a
                 temporary file beside it, renamed to FILE when complete, so a
                 failed render (of any input) leaves FILE as it was
  --data STREAM=FILE[,FILE...]
                 source data of STREAM: each FILE (an XML file) becomes one
                 record of the stream's blob, in order ('-' is standard input,
                 which can be read once). Repeat for more streams; naming a
                 stream again adds records after those given before. The
                 module skips a record that is not well-formed XML, and the
                 records after it; tessmark warns about it, with its place.
  --blob STREAM=FILE
                 a ready blob file for STREAM (as 'tessmark blob' writes it),
                 added as it is after the records given before; a file that is
                 not a blob, or a record that is not well-formed, is warned of
  A source-data provider is always set: a stream named by no --data or --blob
  reports no data (size 0), so its look-ups write their alt text. Streams given
  but never looked up, and looked up but not given, are warned of, and so is
  every look-up that wrote its alt text (or nothing): its XPath failed, its
  select does not begin with '/', or it matched nothing. FILE:LINE:COLUMN names
  the look-up in the mark-up.

merge: the RECORDS file, read as it comes (never held whole):
  <records>
    <record>
      <stream name="customer"><customer id="C-1">...</customer></stream>
      <stream name="orders"><order>...</order><shipment>...</shipment></stream>
    </record>
    ...
  </records>
  Each child element of a stream is one document of that stream for that
  record, in order, with the namespace declarations in scope where it stands.
  --doc, --caption, --format, --color, --data and --blob work as for render;
  --data and --blob give streams every record shares, read once per run; a
  record's own stream of the same name wins.
  -o, --output PATTERN
                 with {n} (the record's number; {n:06} pads it with zeros to
                 six digits): one file per record, each written as render -o
                 writes it and holding what render writes for the template
                 with that record's streams as --data files. Without {n}: all
                 records to FILE (put in place at the end) or, without -o, to
                 standard output, as they come, in record order: text and ansi
                 with a line "--- record N ---" before each record, json as one
                 array of {"record":N,"calls":[...]}, html each record's page
                 after a line "<!-- record N -->".
  -j, --jobs N   render on N threads (default: one per core); the output is the
                 same for any N
  --no-progress  no progress line (records, rate, time left) on standard
                 error; it is shown only when standard error is a terminal
  Each record's warnings name it ("record N: ..."): look-ups that wrote their
  alt, a record that rendered nothing, elements that are not streams. A
  summary line ends the run: records, warnings, elapsed time. A record whose
  resolution failed is reported and, with {n}, not written; the run then exits
  1. Under --strict any warning makes the run exit 1 after every record was
  written. A RECORDS file that is not well-formed ends the run (exit 1) after
  the records read before the fault.

Common options:
  --strict       any warning fails the run (exit 1), for scripts and CI
  --quiet        do not print warnings (errors are still printed)
  --module PATH  the module to load (a PATH without a slash is taken in the
                 current folder). Default: Tessmark.so next to this program,
                 else )" TESSMARK_INSTALLED_MODULE_DIR R"(/Tessmark.so relative to it (installed)
  -h, --help     show this help and exit
  --version      show the version and exit

Input: files are read whole and decoded as XML says: by a byte-order mark
(UTF-8, UTF-16, UTF-32), else UTF-16 told by its first characters, else by the
encoding declaration (e.g. encoding="ISO-8859-1"), else as UTF-8. Invalid
UTF-8 becomes U+FFFD, with a warning; an encoding that cannot be converted, or
bytes not valid in it, are an error, and so is a NUL character, since mark-up
and records are NUL-terminated text. The same holds for --data files and the
files of 'tessmark blob'; a --blob file is served byte for byte. A file larger
than 2147483647 bytes (what the module can take) is refused before it is read.
Mark-up that is not well-formed is reported as FILE:LINE:COLUMN: cause.
render and check with no FILE refuse to read a terminal (exit 2).

A failed call names its result code and what it means, e.g. "resolution
failed: E_OUTOFMEMORY (0x8007000E): the output passed the limit of 16,777,216
characters (a paragraph break counts as one), or memory ran out".

Exit status: 0 success; 1 failure (unreadable file, module not loaded,
component not created, resolution failed, mark-up not well-formed so nothing
was rendered, output not written, a warning under --strict); 2 usage error.
With several FILEs, render goes on after one fails and exits 1 if any did.
check exits 0 when every text is tagged text, 1 when one is not (and none
failed), 2 for any error.
)";
}

// Ends with a line end, like the help, so it can be written out unchanged: with TESSMARK_VERSION
// defined as "1.2" the result is "tessmark 1.2" and a line end.
std::string VersionText() {
    // The first operand has to be a std::string, because two plain literals cannot be added with
    // +; from there on each + appends to a string. Unlike the module folder in HelpText, the macro
    // need not be a literal here, only something that can be appended to a std::string.
    return std::string("tessmark ") + TESSMARK_VERSION + "\n";
}

// Carries no line end, unlike the two texts above, so it suits PrintLine, which adds one; passed
// to WriteAll or WriteStdout it would leave the line open.
std::string UsageHint() {
    // The option named here is also listed in HelpText under the common options, so a rename has
    // to reach both places.
    return "Try 'tessmark --help' for more information.";
}

} // namespace tessmark::cli
