/*
 * Pins the exact bytes of the page frame: the header with its optional logo, date line and search
 * box, and the footer. The expected header is a fixed start, an optional logo tag, the site title
 * and then the rest of the header. Whole strings are compared, so any change to the markup must
 * change these expectations too. ScopedLocaleFormats fixes the date and time formats for a test so
 * that dates print predictably. FramedFixedPage is checked against a freshly built page after each
 * change to the body, the date line or the logo.
 */
#include "web/PageFrame.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/LocaleFormats.h"

namespace {

// Date "d.M.yyyy" and time "H:mm:ss", so 7 March 2026 14:05:09 prints as "7.3.2026 14:05:09".
const LocaleFormats kFinnishFormats{"d.M.yyyy", "H:mm:ss", QChar(',')};

const QString kHeaderStart =
    "<html><head><title>Corvale</title><meta http-equiv=\"content-type\" content=\"text-html; "
    "charset=ISO-8859-1\"></head><body bgcolor=#cccccc onLoad=\"document.forms.SearchForm.searchfor.focus()\">"
    "<font face=\"Verdana\" size=2 color=#000000><center><table width=800 bgcolor=#efefef><tr><td colspan=7 "
    "bgcolor=#183173><font face=\"Verdana\" size=2 color=#183173>Header</td></tr>";

// Everything after the site title; only the date text and the search box value vary. The
// navigation row here also appears in the footer.
QString headerRest(const QString& dateText, const QString& searchBoxValue)
{
    return "<br><font face=\"Verdana\" size=2 color=#000000>" + dateText + "</td></tr>"
        "<tr><td colspan=7><font face=\"Verdana\" size=2 color=#efefef>--</td></tr>"
        "<tr><form name=\"SearchForm\" action=\"/\" method=post><td colspan=7><center>"
        "<font face=\"Verdana\" size=2 color=#000000><input type=edit size=105 name=\"searchfor\" value=\""
        + searchBoxValue
        + "\"><input halign=right type=\"submit\" value=\"Search\"></center></td></form></tr>"
          "<tr><td colspan=7><center><font face=\"Verdana\" size=2 color=#000000><a href=\"/\">Home</a>, "
          "<a href=\"/add\">Add new</a>, <a href=\"/about\">About Corvale</a></center></td></tr>"
          "<tr><td colspan=7><font face=\"Verdana\" size=2 color=#efefef>--</td></tr>";
}

TEST(PageFrame, HeaderWithAndWithoutLogo)
{
    ScopedLocaleFormats formats(kFinnishFormats);
    QTemporaryDir dir;
    const QString logo = dir.filePath("tidewell.gif");
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a");
    file.close();
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(14, 5, 9));

    // The image source is "/pictures/" plus the logo's file name alone, not the folder it was
    // found in.
    EXPECT_EQ(BuildPageHeader("mit", logo, afternoon),
              kHeaderStart
                  + "<tr><td colspan=7><img src=\"/pictures/tidewell.gif\" align=right><font face=\"Verdana\" "
                    "color=#333333 size=5>Corvale"
                  + headerRest("7.3.2026 14:05:09", "mit"));
    EXPECT_EQ(BuildPageHeader("", dir.filePath("missing.gif"), afternoon),
              kHeaderStart + "<tr><td colspan=7><font face=\"Verdana\" color=#333333 size=5>Corvale"
                  + headerRest("7.3.2026 14:05:09", ""));
}

TEST(PageFrame, LogoShowsOnlyWhileItsFileExists)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath("tide\"well.gif");
    // The quote in the file name must appear as &quot; inside the src attribute.
    const QByteArray tag = "<img src=\"/pictures/tide&quot;well.gif\" align=right>";
    // Builds the header afresh each time, so the existence check must run on every build rather
    // than once.
    const auto header = [&logo] {
        QByteArray page;
        AppendPageHeader(page, "", logo, "1.1.2026");
        return page;
    };
    EXPECT_FALSE(header().contains(tag));
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(header().contains(tag));
    ASSERT_TRUE(file.remove());
    EXPECT_FALSE(header().contains(tag));
    // A folder at the logo path does not count as a logo.
    ASSERT_TRUE(QDir().mkpath(logo));  // a folder by that name is no logo
    EXPECT_FALSE(header().contains(tag));
}

// The page a thread keeps is handed out only while building it again would give the same bytes.
TEST(PageFrame, FramedFixedPageIsAlwaysTheFrameOfTheMoment)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath("tidewell.gif");
    const auto built = [&logo](QByteArrayView body, QByteArrayView dateLine) {
        QByteArray page;
        AppendPageHeader(page, "", logo, dateLine);
        page += body;
        AppendPageFooter(page);
        return page;
    };
    const auto check = [&](QByteArrayView body, QByteArrayView dateLine) {
        EXPECT_EQ(FramedFixedPage(body, logo, dateLine), built(body, dateLine));
    };
    check("<tr>body</tr>", "1.1.2026 10:00:00");
    // The second identical call can reuse the kept page, and it must still match.
    check("<tr>body</tr>", "1.1.2026 10:00:00");  // kept
    check("<tr>body</tr>", "1.1.2026 10:00:01");
    check("<tr>other</tr>", "1.1.2026 10:00:01");
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    check("<tr>other</tr>", "1.1.2026 10:00:01");
    // Confirms that creating the logo really changes the page, so the checks around it are not
    // comparing two equal pages by chance.
    EXPECT_TRUE(FramedFixedPage("<tr>other</tr>", logo, "1.1.2026 10:00:01").contains("<img src="));
    ASSERT_TRUE(file.remove());
    check("<tr>other</tr>", "1.1.2026 10:00:01");
    const QString otherLogo = dir.filePath("other.gif");
    // A different logo path with the same body and date must not return the page kept for the old
    // logo. This also shows BuildPageFooter converted to Latin-1 gives the same bytes as
    // AppendPageFooter.
    EXPECT_EQ(FramedFixedPage("<tr>other</tr>", otherLogo, "1.1.2026 10:00:01"), [&] {
        QByteArray page;
        AppendPageHeader(page, "", otherLogo, "1.1.2026 10:00:01");
        return page + "<tr>other</tr>" + BuildPageFooter().toLatin1();
    }());
}

TEST(PageFrame, SearchBoxShowsTheValueAsReceivedButEscaped)
{
    ScopedLocaleFormats formats(kFinnishFormats);
    // "&#49;" is passed through undecoded and escaped again, so the box shows the text exactly as
    // it was received.
    const QString header = BuildPageHeader("&#49;\"<b>SMITH", "", QDateTime(QDate(2026, 3, 7), QTime(1, 2, 3)));
    EXPECT_TRUE(header.contains("name=\"searchfor\" value=\"&amp;#49;&quot;&lt;b&gt;SMITH\"")) << header.toStdString();
}

TEST(PageFrame, DateLineLeavesOutTheTimeAtExactlyMidnight)
{
    ScopedLocaleFormats formats(kFinnishFormats);
    EXPECT_EQ(PageDateText(QDateTime(QDate(2026, 12, 24), QTime(0, 0))), QString("24.12.2026"));
    // One millisecond past midnight prints the full time even though its seconds still read zero,
    // so the date-only form depends on the exact time, not on the printed text.
    EXPECT_EQ(PageDateText(QDateTime(QDate(2026, 12, 24), QTime(0, 0, 0, 1))), QString("24.12.2026 0:00:00"));
}

TEST(PageFrame, FooterBytes)
{
    // The navigation row, the footer bar, and then the close of the table, centering, body and
    // document.
    EXPECT_EQ(BuildPageFooter(),
              QString("<tr><td colspan=7><center><font face=\"Verdana\" size=2 color=#000000><a href=\"/\">Home</a>, "
                      "<a href=\"/add\">Add new</a>, <a href=\"/about\">About Corvale</a></center></td></tr><tr><td "
                      "colspan=7 bgcolor=#183173><font face=\"Verdana\" size=2 color=#183173>Footer</td></tr>"
                      "</table></center></body></html>"));
}

}  // namespace
