#include "web/PageFrame.h"

#include "util/FileUtils.h"
#include "util/LocaleFormats.h"
#include "web/HtmlEscape.h"
#include "web/PageFragments.h"

namespace {

constexpr char kHeaderStart[] =
    "<html><head><title>Corvale</title><meta http-equiv=\"content-type\" content=\"text-html; "
    "charset=ISO-8859-1\"></head><body bgcolor=#cccccc "
    "onLoad=\"document.forms.SearchForm.searchfor.focus()\"><font face=\"Verdana\" size=2 "
    "color=#000000><center><table width=800 bgcolor=#efefef><tr><td colspan=7 "
    "bgcolor=#183173><font face=\"Verdana\" size=2 color=#183173>Header</td></tr>";

constexpr char kTitleFont[] = "<font face=\"Verdana\" color=#333333 size=5>Corvale";
constexpr char kTextFont[] = "<font face=\"Verdana\" size=2 color=#000000>";

constexpr char kLinks[] =
    "<center><font face=\"Verdana\" size=2 color=#000000><a href=\"/\">Home</a>, <a "
    "href=\"/add\">Add new</a>, <a href=\"/about\">About Corvale</a></center></td></tr>";

constexpr char kFooterEnd[] =
    "<tr><td colspan=7 bgcolor=#183173><font face=\"Verdana\" size=2 "
    "color=#183173>Footer</td></tr></table></center></body></html>";

const QByteArray kRowStart = "<tr><td colspan=" + QByteArray::number(kPageColumns) + '>';
const QByteArray kSeparatorRow = kRowStart + "<font face=\"Verdana\" size=2 color=#efefef>--</td></tr>";
const QByteArray kSearchFormStart =
    "<tr><form name=\"SearchForm\" action=\"/\" method=post><td colspan=" + QByteArray::number(kPageColumns)
    + "><center>" + kTextFont + "<input type=edit size=105 name=\"searchfor\" value=\"";
constexpr char kSearchFormEnd[] = "\"><input halign=right type=\"submit\" value=\"Search\"></center></td></form></tr>";

QString logoFileName(const QString& logoPicture)
{
    return logoPicture.mid(logoPicture.lastIndexOf(QLatin1Char('/')) + 1);
}

// The logo's image tag, made again only when the setting changes.
QByteArray logoImageTag(const QString& logoPicture)
{
    thread_local QString madeFor;
    thread_local QByteArray tag;
    if (tag.isNull() || madeFor != logoPicture) {
        // Always addressed inside "/pictures/", whatever folder the setting names.
        tag = "<img src=\"/pictures/"
            + HtmlEscapedPathPart(logoFileName(logoPicture)).toLatin1()  // escaped: all Latin-1
            + "\" align=right>";
        madeFor = logoPicture;
    }
    return tag;
}

void appendTitleCell(QByteArray& page, const QString& logoPicture)
{
    page += kRowStart;
    if (IsExistingFile(logoPicture)) {
        page += logoImageTag(logoPicture);
    }
    page += kTitleFont;
}

}  // namespace

QString PageDateText(const QDateTime& now)
{
    const QString date = formatShortDate(now.date());
    if (now.time() == QTime(0, 0)) {
        return date;
    }
    return date + QLatin1Char(' ') + formatLongTime(now.time());
}

void AppendPageHeader(QByteArray& page, const QString& searchFor, const QString& logoPicture, const QString& dateText)
{
    page += kHeaderStart;
    appendTitleCell(page, logoPicture);
    page += "<br>";
    page += kTextFont;
    AppendHtmlEscaped(page, dateText);
    page += "</td></tr>";
    page += kSeparatorRow;
    page += kSearchFormStart;
    AppendHtmlEscaped(page, searchFor);
    page += kSearchFormEnd;
    page += kRowStart;
    page += kLinks;
    page += kSeparatorRow;
}

void AppendPageFooter(QByteArray& page)
{
    page += kRowStart;
    page += kLinks;
    page += kFooterEnd;
}

QString BuildPageHeader(const QString& searchFor, const QString& logoPicture, const QDateTime& now)
{
    QByteArray page;
    AppendPageHeader(page, searchFor, logoPicture, PageDateText(now));
    return QString::fromLatin1(page);
}

QString BuildPageFooter()
{
    QByteArray page;
    AppendPageFooter(page);
    return QString::fromLatin1(page);
}
