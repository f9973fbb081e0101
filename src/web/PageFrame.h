#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The frame every generated page shares: header (title, logo, date line, search box,
// links) and footer. Written as the page's ISO-8859-1 bytes; the texts are the same bytes.

// searchFor: the request's "searchfor" value as received, shown in the search box;
// logoPicture: the logo setting, a full path; the image is shown only when that file exists,
// looked at on every call.
// dateLine: the date line as the page shows it, PageDateLine of the moment.
void AppendPageHeader(QByteArray& page, const QString& searchFor, const QString& logoPicture, QByteArrayView dateLine);
void AppendPageFooter(QByteArray& page);
// Header, `body` and footer as one page with an empty search box. Each thread keeps the last
// page it made and hands out that same page while it would come out byte for byte the same:
// the same body, date line and logo setting, and the logo file still there or still missing.
QByteArray FramedFixedPage(QByteArrayView body, const QString& logoPicture, QByteArrayView dateLine);

QString BuildPageHeader(const QString& searchFor, const QString& logoPicture, const QDateTime& now);
QString BuildPageFooter();

// The header's date line: short date, a blank and long time; the date alone at midnight.
QString PageDateText(const QDateTime& now);
// The same, HTML-escaped as the page's bytes.
QByteArray PageDateLine(const QDateTime& now);
