/*
 * Builds the about page body as one message row of fixed text, and keeps its Latin-1 bytes in a
 * static that is made on the first call and shared by later ones.
 */
#include "web/AboutPage.h"

#include "web/PageFragments.h"

namespace {

const QLatin1String kNoticeLine("Copyright &copy; 2008-2026 the Corvale developers<br>");
const QLatin1String kHomePageLine(
    "Home page: <a href=\"https://corvale.example.org/\">https://corvale.example.org/</a><br>");

}  // namespace

QString AboutPageBody()
{
    return MessageRow(QLatin1String("Corvale<hr>") + kNoticeLine + kHomePageLine + QLatin1String("<br>"));
}

const QByteArray& AboutPageBodyBytes()
{
    static const QByteArray bytes = AboutPageBody().toLatin1();  // all of it Latin-1
    return bytes;
}
