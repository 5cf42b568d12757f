// The error argument of libxml2's structured error callbacks: const since
// 2.12, so that the command's callbacks compile against either.
#ifndef TESSMARK_TOOLS_TESSMARK_XMLERRORARG_H
#define TESSMARK_TOOLS_TESSMARK_XMLERRORARG_H

#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

namespace tessmark::cli {

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlError*;
#endif

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_XMLERRORARG_H
