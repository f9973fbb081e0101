/*
 * Assembles the frame shared by every page as ISO-8859-1 bytes. The fixed markup is joined once
 * into constants that sit between the values that vary: the logo tag, the date line and the search
 * text. AppendPageHeader and FramedFixedPage copy these pieces through appendPieces, which grows
 * the page once per call. logoFor keeps the logo tag per thread until the setting changes, while
 * logoExists tests the file on each call. FramedFixedPage also keeps its last whole page per
 * thread, and the QString builders wrap the byte versions.
 */
#include "web/PageFrame.h"

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>

#include <QFile>

#include "util/LocaleFormats.h"
#include "web/HtmlEscape.h"
#include "web/PageFragments.h"

namespace {

// onLoad focuses the form and field named in kSearchFormStart, so renaming either in one place
// alone stops the box from getting the focus.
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

// Defined above the constants built from it, because within one file they are initialised in order
// of definition.
const QByteArray kRowStart = "<tr><td colspan=" + QByteArray::number(kPageColumns) + '>';
const QByteArray kSeparatorRow = kRowStart + "<font face=\"Verdana\" size=2 color=#efefef>--</td></tr>";
const QByteArray kSearchFormStart =
    "<tr><form name=\"SearchForm\" action=\"/\" method=post><td colspan=" + QByteArray::number(kPageColumns)
    + "><center>" + kTextFont + "<input type=edit size=105 name=\"searchfor\" value=\"";
// Opens with the quote that closes the value attribute left open by kSearchFormStart, so the
// search text goes between the two.
constexpr char kSearchFormEnd[] = "\"><input halign=right type=\"submit\" value=\"Search\"></center></td></form></tr>";

// The header's fixed text between the values it shows, each written with one copy.
const QByteArray kHeaderToLogo = kHeaderStart + kRowStart;
const QByteArray kLogoToDate = QByteArray(kTitleFont) + "<br>" + kTextFont;
const QByteArray kDateToSearch = "</td></tr>" + kSeparatorRow + kSearchFormStart;
const QByteArray kSearchToEnd = kSearchFormEnd + kRowStart + kLinks + kSeparatorRow;
// The footer repeats the header's links row before the closing bar.
const QByteArray kFooter = kRowStart + kLinks + kFooterEnd;

QString logoFileName(const QString& logoPicture)
{
    // With no '/', lastIndexOf gives -1 and the whole setting is kept; "/a/b/logo.gif" gives
    // "logo.gif".
    return logoPicture.mid(logoPicture.lastIndexOf(QLatin1Char('/')) + 1);
}

// The logo's image tag and the file's name for the system, made again only when the setting
// changes.
struct Logo {
    QString madeFor;
    QByteArray tag;
    QByteArray localPath;
};

const Logo& logoFor(const QString& logoPicture)
{
    // One cache per thread needs no lock, but the returned reference shows new contents after the
    // next call with another setting on that thread.
    thread_local Logo logo;
    // A null and an empty QString compare equal, so madeFor alone cannot tell a fresh cache from
    // one made for an empty setting; the built tag is never null, so a null tag marks the fresh
    // one.
    if (logo.tag.isNull() || logo.madeFor != logoPicture) {
        // Always addressed inside "/pictures/", whatever folder the setting names.
        logo.tag = "<img src=\"/pictures/"
            + HtmlEscapedPathPart(logoFileName(logoPicture)).toLatin1()  // escaped: all Latin-1
            + "\" align=right>";
        // An empty setting gives an empty path, which logoExists treats as no logo.
        logo.localPath = QFile::encodeName(logoPicture);
        logo.madeFor = logoPicture;
    }
    return logo;
}

// Looked at for every page, so a logo added or removed shows on the next one.
bool logoExists(const Logo& logo)
{
    struct stat info = {};
    // stat follows symbolic links, and S_ISREG rejects a directory, so a setting naming a folder
    // shows no logo.
    return !logo.localPath.isEmpty() && ::stat(logo.localPath.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Appends the pieces with one resize: far cheaper than an append for each.
void appendPieces(QByteArray& page, std::initializer_list<QByteArrayView> pieces)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces) {
        total += piece.size();
    }
    // No piece may point into page itself, because the resize can move its buffer before the
    // pieces are copied.
    const qsizetype at = page.size();
    page.resize(at + total);
    char* out = page.data() + at;
    for (const QByteArrayView piece : pieces) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
}

}  // namespace

QString PageDateText(const QDateTime& now)
{
    const QString date = formatShortDate(now.date());
    // Only exactly 00:00:00.000 drops the time.
    if (now.time() == QTime(0, 0)) {
        return date;
    }
    return date + QLatin1Char(' ') + formatLongTime(now.time());
}

QByteArray PageDateLine(const QDateTime& now)
{
    QByteArray line;
    AppendHtmlEscaped(line, PageDateText(now));
    return line;
}

void AppendPageHeader(QByteArray& page, const QString& searchFor, const QString& logoPicture, QByteArrayView dateLine)
{
    const Logo& logo = logoFor(logoPicture);
    // An empty view adds no bytes, so a missing file leaves no image tag.
    const QByteArrayView logoTag = logoExists(logo) ? QByteArrayView(logo.tag) : QByteArrayView();
    if (searchFor.isEmpty()) {
        appendPieces(page, {kHeaderToLogo, logoTag, kLogoToDate, dateLine, kDateToSearch, kSearchToEnd});
        return;
    }
    appendPieces(page, {kHeaderToLogo, logoTag, kLogoToDate, dateLine, kDateToSearch});
    // Escaped so that a quote in the search text cannot end the value attribute early.
    AppendHtmlEscaped(page, searchFor);
    appendPieces(page, {kSearchToEnd});
}

void AppendPageFooter(QByteArray& page)
{
    appendPieces(page, {kFooter});
}

QByteArray FramedFixedPage(QByteArrayView body, const QString& logoPicture, QByteArrayView dateLine)
{
    struct Kept {
        QByteArray page;
        QByteArray body;
        QString logoPicture;
        bool logoShown = false;
        QByteArray dateLine;
    };
    thread_local Kept kept;
    const Logo& logo = logoFor(logoPicture);
    const bool logoShown = logoExists(logo);
    // The first call finds a null page. After that, any change in the logo file's presence, the
    // date line, the body or the setting builds the page again.
    if (kept.page.isNull() || logoShown != kept.logoShown || kept.dateLine != dateLine || kept.body != body
        || kept.logoPicture != logoPicture) {
        QByteArray page;
        // Counts the tag even when it is hidden, which at most reserves a few bytes too many.
        page.reserve(kHeaderToLogo.size() + logo.tag.size() + kLogoToDate.size() + dateLine.size()
                     + kDateToSearch.size() + kSearchToEnd.size() + body.size() + kFooter.size());
        const QByteArrayView logoTag = logoShown ? QByteArrayView(logo.tag) : QByteArrayView();
        appendPieces(page, {kHeaderToLogo, logoTag, kLogoToDate, dateLine, kDateToSearch, kSearchToEnd, body, kFooter});
        // The body and date line are copied because the views may point into memory the caller
        // frees.
        kept = {page, body.toByteArray(), logoPicture, logoShown, dateLine.toByteArray()};
    }
    // Qt shares the kept bytes with the returned array instead of copying them.
    return kept.page;
}

QString BuildPageHeader(const QString& searchFor, const QString& logoPicture, const QDateTime& now)
{
    QByteArray page;
    AppendPageHeader(page, searchFor, logoPicture, PageDateLine(now));
    // Each Latin-1 byte becomes one character.
    return QString::fromLatin1(page);
}

QString BuildPageFooter()
{
    QByteArray page;
    AppendPageFooter(page);
    return QString::fromLatin1(page);
}
