/*
 * Drives the four escaping helpers from one table, so each input's expected output is pinned for
 * all of them at once. Plain HTML escaping turns markup characters into entities and anything
 * outside Latin-1 into a decimal reference. The path-part form also percent-encodes "%", "#", "?",
 * ":" and "/" but keeps "+". The query-value form encodes "%", "#", "&" and "+" but keeps "?", ":"
 * and "/".
 */
#include "web/HtmlEscape.h"

#include <gtest/gtest.h>

namespace {

// One input with its expected result from each form; "what" labels the row in failure output.
struct EscapeCase {
    const char* what;
    QString value;
    QString escaped;
    QString pathPart;
    QString queryValue;
};

TEST(HtmlEscape, EscapesMarkupQuotesAndCharactersOutsideLatin1)
{
    const EscapeCase cases[] = {
        {"plain text stays", "Smith John", "Smith John", "Smith John", "Smith John"},
        {"markup and quotes", "a\"<b>&c", "a&quot;&lt;b&gt;&amp;c", "a&quot;&lt;b&gt;&amp;c", "a&quot;&lt;b&gt;%26c"},
        {"Latin-1 letters stay", QString::fromUtf8("Öberg Käpy"), QString::fromUtf8("Öberg Käpy"),
         QString::fromUtf8("Öberg Käpy"), QString::fromUtf8("Öberg Käpy")},
        {"euro sign by code point", QString::fromUtf8("5€"), "5&#8364;", "5&#8364;", "5&#8364;"},
        {"surrogate pair as one code point", QString::fromUtf8("x😀"), "x&#128512;", "x&#128512;", "x&#128512;"},
        {"URL specials", "a%b#c?d:e/f&g+h", "a%b#c?d:e/f&amp;g+h", "a%25b%23c%3Fd%3Ae%2Ff&amp;g+h",
         "a%25b%23c?d:e/f%26g%2Bh"},
        {"specials at both ends", "<x>", "&lt;x&gt;", "&lt;x&gt;", "&lt;x&gt;"},
        {"lone surrogate by its unit", QString(QChar(0xD800)) + "x", "&#55296;x", "&#55296;x", "&#55296;x"},
        {"empty", "", "", "", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HtmlEscaped(c.value), c.escaped);
        // Starting from "x" proves that AppendHtmlEscaped appends to existing bytes rather than
        // replacing them.
        QByteArray bytes("x");
        AppendHtmlEscaped(bytes, c.value);
        // The escaped text is Latin-1 only, so toLatin1 gives the exact bytes expected, with "Ö"
        // and "ä" as single bytes.
        EXPECT_EQ(bytes, "x" + c.escaped.toLatin1());
        EXPECT_EQ(HtmlEscapedPathPart(c.value), c.pathPart);
        EXPECT_EQ(HtmlEscapedQueryValue(c.value), c.queryValue);
    }
}

}  // namespace
