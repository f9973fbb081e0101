/*
 * Drives TDirectoryService, an HTTP handler that lists, sorts, searches, adds, modifies and
 * deletes entries kept in a TZAF_workbook. It also serves photos and an about page. The fixture
 * saves an empty workbook to a temporary data file and captures log lines under a mutex. It also
 * fixes the service clock at kNow and starts a server on a free port that hands requests to the
 * service. Tests call it over sockets (Get, PostForm, SendRawRequest) or directly through
 * handle(). They compare whole pages built from listRow, columnHeaderRow, message and page.
 */
#include "web/DirectoryService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <vector>

#include "WebTestClient.h"
#include "net/HttpContext.h"
#include "net/HttpRequestInfo.h"
#include "net/HttpResponseInfo.h"
#include "net/HttpServer.h"
#include "util/LocaleFormats.h"
#include "util/LogFile.h"
#include "util/Settings.h"
#include "web/DirectoryListCache.h"
#include "web/PageFrame.h"
#include "workbook/Workbook.h"

#include "TestFiles.h"

namespace {

// The fixed clock given to the service. page() passes the same value, so the expected date line
// matches the served one.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 5, 9));
// Installed by formats_ for the whole fixture, so dates render with these patterns.
const LocaleFormats kFormats{"d.M.yyyy", "H:mm:ss", QChar(',')};
// Every socket request comes from this address, and every log line starts with it.
const QString kPeer = "127.0.0.1";

// All switches default to off. Brace order matters: {false, true} turns on only noModify, and
// {true} only noUpload.
struct Switches {
    bool noUpload = false;
    bool noModify = false;
    bool wildcards = false;
};

// Settings is one global object that server threads read while tests write it, so every write
// holds Settings.Lock.
void setSwitches(const Switches& switches)
{
    QMutexLocker lock(&Settings.Lock);
    Settings.disableupload = switches.noUpload;
    Settings.disablemodify = switches.noModify;
    Settings.SearchWithWildcards = switches.wildcards;
}

// One entry as stored: columns 0 to 9.
using StoredRow = QStringList;

// The first five stored columns in order: addEntries writes name to column 0 through gsm to column
// 4. The title is stored but never listed.
struct Entry {
    QString name;
    QString title;
    QString email;
    QString phone;
    QString gsm;
};

// The expected list row: the name (a mailto link when there is an email), the photo or "-", the
// phone, the gsm, then an Edit form posting to /mod and a Del form posting delname. With buttons
// false, both forms stay but lose their submit inputs, which is how NoModify pages look.
QString listRow(const Entry& e, bool photo, bool buttons = true)
{
    const QString font = "<td bgcolor=#ffffff><font face=\"verdana\" size=2 color=#000000>";
    QString row = "<tr valign=top>";
    row += e.email.isEmpty() ? font + e.name + "</td>"
                             : font + "<a href=\"mailto:" + e.email + "\">" + e.name + "</a></td>";
    row += photo ? "<td bgcolor=#ffffff><img src=\"/photos/" + e.name + ".jpg\"></td>" : font + "-</td>";
    row += font + e.phone + "</td>" + font + e.gsm + "</td>";
    row += "<form action=\"/mod\" method=post><td width=50><input type=hidden name=\"name\" value=\"" + e.name + "\">";
    row += buttons ? "<input type=\"submit\" value=\"Edit\">" : "";
    row += "</td></form><form method=post><td width=50><input type=hidden name=\"delname\" value=\"" + e.name + "\">";
    row += buttons ? "<input type=\"submit\" value=\"Del\">" : "";
    return row + "</td></form></tr>";
}

// Each of the four sort buttons carries the current search text s as a hidden searchfor, so
// sorting keeps the search. The Action header follows after them.
QString columnHeaderRow(const QString& s)
{
    QString row;
    const char* keys[][2] = {{"name", "Name"}, {"photo", "Photo"}, {"phone", "Phone"}, {"gsm", "Gsm"}};
    for (auto& key : keys) {
        row += QString(
                   "<form method=post><td><font face=\"verdana\" size=2 color=#000000><input type=\"hidden\" "
                   "name=\"sortby\" value=\"%1\"><input type=\"submit\" value=\"%2\"><input type=\"hidden\" "
                   "name=\"searchfor\" value=\"%3\"></td></form>")
                   .arg(key[0], key[1], s);
    }
    return "<tr>" + row + "<td colspan=2><font face=\"Verdana\" size=2 color=#000000>Action</td></tr>";
}

// One row across all seven columns, used for status and result messages.
QString message(const QString& text)
{
    return "<tr><td colspan=7><font face=\"verdana\" size=2 color=#000000>" + text + "</td></tr>";
}

// The button back to the list that ends most result pages.
const QString kContinueRow =
    "<tr><form action=\"/\"><td colspan=7><input type=submit value=\"Continue\"><br><br></td></form></tr>";

class DirectoryServiceTest : public ::testing::Test {
protected:
    // The logo file and LogoPicture are set before the service exists. The switches are reset
    // because an earlier test may have left them on. The empty workbook is saved so the data file
    // exists before the service is built.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        base_ = root_.filePath("base");
        dataFile_ = root_.filePath("data/Corvale.zwb");
        QDir().mkpath(base_ + "/photos");
        QDir().mkpath(base_ + "/pictures");
        QDir().mkpath(root_.filePath("data"));
        writeFile(base_ + "/pictures/tidewell.gif", "GIF89a");
        {
            QMutexLocker lock(&Settings.Lock);
            Settings.LogoPicture = base_ + "/pictures/tidewell.gif";
        }
        setSwitches({});
        ASSERT_TRUE(workbook_.SaveWorkbook(dataFile_));

        // Server threads call this while the test thread reads the lines, hence the mutex.
        log_.OnLog = [this](TZAF_LogFile&, QString& text) {
            QMutexLocker lock(&logMutex_);
            logLines_.append(text);
        };
        service_ = std::make_unique<TDirectoryService>(workbook_, log_, base_, dataFile_);
        // Set right after construction, so every page, including the first, shows kNow just as
        // page() does.
        service_->SetClock([] { return kNow; });
        // Port 0 lets the system choose a free port. ListeningPort reads back the one chosen, and
        // zero there means the server never bound.
        server_.SetDefaultPort(0);
        // The callback reaches service_ through this, so the server must stop before service_
        // goes.
        server_.OnCommandGet = [this](TIdContext& c, TIdHTTPRequestInfo& q, TIdHTTPResponseInfo& r) {
            service_->IdHTTPServer1CommandGet(&c, &q, &r);
        };
        server_.SetActive(true);
        port_ = server_.ListeningPort();
        ASSERT_NE(port_, 0);
    }

    void TearDown() override
    {
        // Stopping first ends request threads before members are destroyed. The switches are reset
        // again because Settings outlives the fixture.
        server_.SetActive(false);
        setSwitches({});
    }

    // The workbook object is the one the service holds, so new rows reach it without a restart.
    // Each entry becomes a new last row.
    void addEntries(const std::vector<Entry>& entries)
    {
        for (const Entry& e : entries) {
            const int row = workbook_.GetRows();
            workbook_.SetRows(row + 1);
            const QString cells[] = {e.name, e.title, e.email, e.phone, e.gsm};
            for (int c = 0; c < 5; ++c) {
                workbook_.SetCellValue(c, row, cells[c]);
            }
        }
        // An ASSERT in a helper returns only from the helper, so the calling test goes on.
        ASSERT_TRUE(workbook_.SaveWorkbook(QString()));
    }

    void addPhoto(const QString& name) { writeFile(base_ + "/photos/" + name + ".jpg", "jpeg bytes"); }

    // The data file as it is on disk.
    QList<StoredRow> storedRows() const
    {
        // A second workbook reads the file from disk, so this shows what was saved, not what is in
        // memory.
        TZAF_workbook stored;
        EXPECT_TRUE(stored.OpenWorkbook(dataFile_));
        QList<StoredRow> rows;
        for (int r = 0; r < stored.GetRows(); ++r) {
            StoredRow row;
            for (int c = 0; c < 10; ++c) {
                row.append(stored.GetCellAsString(c, r));
            }
            rows.append(row);
        }
        return rows;
    }

    QStringList storedNames() const
    {
        QStringList names;
        for (const StoredRow& row : storedRows()) {
            names.append(row[0]);
        }
        return names;
    }

    QStringList takeLog()
    {
        QMutexLocker lock(&logMutex_);
        // Empties the captured lines, so each check sees only lines logged since the last take.
        return std::exchange(logLines_, {});
    }

    // One request straight through the handler, on the calling thread: many per second.
    QString handle(const QString& document, const QStringList& params)
    {
        // Builds the request by hand and calls the handler on this thread, skipping sockets. It
        // gives the same peer address as socket requests, so log lines match.
        TIdContext context;
        context.Binding.PeerIP = kPeer;
        TIdHTTPRequestInfo request;
        request.Command = "GET";
        request.Document = document;
        request.Params = params;
        TIdHTTPResponseInfo response;
        service_->IdHTTPServer1CommandGet(&context, &request, &response);
        return response.ContentText;
    }

    QString page(const QString& body, const QString& searchBoxValue = {}) const
    {
        // Uses the same header and footer builders as the service, with kNow and the logo of the
        // moment. A mismatch then points at the body.
        return BuildPageHeader(searchBoxValue, GetLogoPicture(), kNow) + body + BuildPageFooter();
    }

    // Declared first, so these formats are in force before the service is built and until every
    // other member is gone.
    ScopedLocaleFormats formats_{kFormats};
    QTemporaryDir root_;
    QString base_;
    QString dataFile_;
    TZAF_workbook workbook_;
    TZAF_LogFile log_;
    QMutex logMutex_;
    QStringList logLines_;
    // Members are destroyed in reverse order, so server_ goes before service_, whose handler its
    // callback calls.
    std::unique_ptr<TDirectoryService> service_;
    TIdHTTPServer server_;
    quint16 port_ = 0;
};

TEST_F(DirectoryServiceTest, DispatchTakesTheFirstStepThatApplies)
{
    addEntries({{"Smith John", "", "", "040 1", ""}});
    addPhoto("Smith John");
    writeFile(root_.filePath("secret.txt"), "secret");
    // A symbolic link inside photos whose target lies outside the served folder.
    QFile::link(root_.filePath("secret.txt"), base_ + "/photos/escape.jpg");

    // The cases run in order against one workbook: the "Doe Jane" add raises the count to two, so
    // later markers omit the number. "Roe Max" is added and then deleted under NoModify. "/ADD"
    // and "/About" show that paths compare with case and fall back to the list. The photo route is
    // tried before any field, so newname is ignored there. Under NoModify, only the delete
    // question and modname are skipped, while newname and delname2 still act.
    struct Case {
        const char* what;
        Switches switches;
        QByteArray target;
        QByteArray marker;  // a text only the expected page holds
        // Each expected line is stored without the client address. The loop below prefixes kPeer.
        QStringList log;    // after the client's address
    } const cases[] = {
        {"root lists all", {}, "/", "1 names found", {"> list all"}},
        {"unknown path lists all", {}, "/index", "1 names found", {"> list all"}},
        {"paths compare with case", {}, "/ADD", "1 names found", {"> list all"}},
        {"add form", {}, "/add", "(Last name first)", {"> adding new name"}},
        {"about", {}, "/about", "Corvale<hr>", {"> about"}},
        {"about with capital", {}, "/About", "1 names found", {"> list all"}},
        {"about with slash", {}, "/about/", "1 names found", {"> list all"}},
        {"photo served before fields", {}, "/photos/Smith%20John.jpg?newname=X", "jpeg bytes", {}},
        {"missing photo lists", {}, "/photos/Nobody.jpg", "1 names found", {"> list all"}},
        {"dot-dot never served", {}, "/photos/../../secret.txt", "1 names found", {"> list all"}},
        {"link out never served", {}, "/photos/escape.jpg", "1 names found", {"> list all"}},
        {"empty newname is no add", {}, "/?newname=", "1 names found", {"> list all"}},
        {"newname before delname",
         {},
         "/about?newname=Doe+Jane&delname=Smith+John",
         "\"Doe Jane\" added",
         {"> new name \"Doe Jane\" added"}},
        {"ask delete", {}, "/?delname=Smith+John", "Are you sure to delete", {"> confirmed delete of \"Smith John\""}},
        {"NoModify skips the question", {false, true}, "/?delname=Smith+John", "names found", {"> list all"}},
        {"NoModify skips modname", {false, true}, "/?modname=Smith+John&title=X", "names found", {"> list all"}},
        {"NoModify still adds",
         {false, true},
         "/?newname=Roe+Max",
         "\"Roe Max\" added",
         {"> new name \"Roe Max\" added"}},
        {"NoModify still deletes",
         {false, true},
         "/?delname2=Roe+Max",
         "\"Roe Max\" deleted",
         {"> deleted \"Roe Max\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSwitches(c.switches);
        // Every case, even one that falls back to the list, expects status 200.
        const WebTestResponse response = Get(port_, c.target);
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(response.body.contains(c.marker)) << response.body.left(3000).toStdString();
        QStringList expectedLog;
        for (const QString& line : c.log) {
            expectedLog.append(kPeer + line);
        }
        EXPECT_EQ(takeLog(), expectedLog);
    }
}

TEST_F(DirectoryServiceTest, AboutPageInTheFrame)
{
    // %26 decodes to '&', so the search box value is "a&b". The frame must show it escaped as
    // a&amp;b.
    const WebTestResponse response = Get(port_, "/about?searchfor=a%26b");
    EXPECT_EQ(response.text(),
              page(message("Corvale<hr>Copyright &copy; 2008-2026 the Corvale developers<br>Home page: <a "
                           "href=\"https://corvale.example.org/\">https://corvale.example.org/</a><br><br>"),
                   "a&b"));
    EXPECT_TRUE(response.text().contains("name=\"searchfor\" value=\"a&amp;b\""));
}

TEST_F(DirectoryServiceTest, AboutPageShowsTheLogoOfTheMoment)
{
    const QString aboutBody =
        message("Corvale<hr>Copyright &copy; 2008-2026 the Corvale developers<br>Home page: <a "
                "href=\"https://corvale.example.org/\">https://corvale.example.org/</a><br><br>");
    const QString logo = base_ + "/pictures/tidewell.gif";
    // Two equal states in a row, and then a change, show that the logo is looked up for each page
    // and not kept from an earlier one. page() reads the logo at the same moment, so both sides
    // agree.
    for (const bool present : {true, true, false, false, true}) {
        SCOPED_TRACE(present);
        if (present) {
            writeFile(logo, "GIF89a");
        } else {
            QFile::remove(logo);
        }
        const QString text = Get(port_, "/about").text();
        EXPECT_EQ(text, page(aboutBody));
        EXPECT_EQ(text.contains("<img src=\"/pictures/tidewell.gif\""), present);
    }
}

// Pages come by the thousand a second and the date line is made once a second; each page still
// shows the second it is served in, in the formats of its own service.
TEST_F(DirectoryServiceTest, DateLineShowsTheSecondOfEachPage)
{
    // Takes the text between the date line's font tag and the next </td>, reading the raw bytes as
    // Latin-1.
    const auto dateLine = [](TDirectoryService& service) {
        TIdContext context;
        TIdHTTPRequestInfo request;
        request.Command = "GET";
        request.Document = "/about";
        TIdHTTPResponseInfo response;
        service.IdHTTPServer1CommandGet(&context, &request, &response);
        const QByteArray start = "<br><font face=\"Verdana\" size=2 color=#000000>";
        const qsizetype from = response.ContentBytes.indexOf(start) + start.size();
        return QString::fromLatin1(response.ContentBytes.mid(from, response.ContentBytes.indexOf("</td>", from) - from));
    };
    QDateTime now;
    // The clock returns now by reference, so each step moves the time without a new service.
    service_->SetClock([&now] { return now; });
    // 9.250 and 9.750 fall in one second and give one line. 10.001 moves to the next second. 9.999
    // after it goes back again and must still show :09. At exactly midnight the line holds the
    // date alone, but one millisecond later, in the same second, it shows 0:00:00. The cache
    // therefore cannot key on the second alone.
    const struct {
        QTime time;
        const char* line;
    } steps[] = {
        {QTime(14, 5, 9, 250), "7.3.2026 14:05:09"},  {QTime(14, 5, 9, 750), "7.3.2026 14:05:09"},
        {QTime(14, 5, 10, 1), "7.3.2026 14:05:10"},   {QTime(14, 5, 9, 999), "7.3.2026 14:05:09"},  // set back
        {QTime(0, 0), "7.3.2026"},                      {QTime(0, 0, 0, 1), "7.3.2026 0:00:00"},
        {QTime(0, 0), "7.3.2026"},
    };
    for (const auto& step : steps) {
        now = QDateTime(QDate(2026, 3, 7), step.time);
        EXPECT_EQ(dateLine(*service_), QString(step.line)) << step.time.toString("HH:mm:ss.zzz").toStdString();
    }

    now = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 250));
    EXPECT_EQ(dateLine(*service_), QString("7.3.2026 14:05:09"));
    // A second service built while other formats are in force renders those formats, not the ones
    // of service_.
    ScopedLocaleFormats otherFormats({"yyyy-MM-dd", "HH.mm.ss", QChar('.')});
    TDirectoryService other(workbook_, log_, base_, dataFile_);
    other.SetClock([&now] { return now; });
    EXPECT_EQ(dateLine(other), QString("2026-03-07 14.05.09"));
}

TEST_F(DirectoryServiceTest, EachLogLineNamesItsOwnClientAndEvent)
{
    // Peers alternate, so a line can never borrow the address of the request before it. An empty
    // address still gives "> about".
    const struct {
        const char* peer;
        const char* document;
        const char* line;
    } steps[] = {
        {"10.0.0.1", "/about", "10.0.0.1> about"}, {"10.0.0.1", "/about", "10.0.0.1> about"},
        {"10.0.0.2", "/about", "10.0.0.2> about"}, {"10.0.0.2", "/add", "10.0.0.2> adding new name"},
        {"10.0.0.1", "/about", "10.0.0.1> about"}, {"", "/about", "> about"},
    };
    QStringList expected;
    for (const auto& step : steps) {
        TIdContext context;
        context.Binding.PeerIP = step.peer;
        TIdHTTPRequestInfo request;
        request.Command = "GET";
        request.Document = step.document;
        TIdHTTPResponseInfo response;
        service_->IdHTTPServer1CommandGet(&context, &request, &response);
        expected.append(step.line);
    }
    EXPECT_EQ(takeLog(), expected);
}

TEST_F(DirectoryServiceTest, ListRowsWithAndWithoutEmailAndPhoto)
{
    const Entry withAll{"Aho Anna", "Boss", "anna@example.org", "040 1", "050 1"};
    const Entry bare{"Berg Bo", "", "", "", "050 2"};
    // Added out of order, but listed by name. Only the first-named entry has a photo.
    addEntries({bare, withAll});
    addPhoto("Aho Anna");

    EXPECT_EQ(Get(port_, "/").text(),
              page(columnHeaderRow("") + listRow(withAll, true) + listRow(bare, false) + message("2 names found")));

    // NoModify keeps the Edit and Del forms but drops their buttons.
    setSwitches({false, true});
    EXPECT_EQ(Get(port_, "/").text(),
              page(columnHeaderRow("") + listRow(withAll, true, false) + listRow(bare, false, false)
                   + message("2 names found")));
}

TEST_F(DirectoryServiceTest, ListPageShowsEachChangeOnTheVeryNextPage)
{
    Entry aho{"Aho Anna", "", "anna@example.org", "040 1", "050 1"};
    Entry berg{"Berg Bo", "", "", "", "050 2"};
    Entry cee{"Cee Cy", "", "", "1", ""};
    addEntries({berg, aho});
    // Rows move when the list sorts, so each change looks up the row it needs by its current name.
    const auto rowOf = [this](const QString& name) { return workbook_.IndexOfRow(0, name, false, 0, false); };
    struct Shown {
        const Entry* entry;
        bool photo;
    };
    // Shown holds pointers, so edits made to the local entries inside the steps show up in the
    // expected rows.
    const auto listed = [](const std::vector<Shown>& rows, bool buttons) {
        QString body = columnHeaderRow("");
        for (const Shown& row : rows) {
            body += listRow(*row.entry, row.photo, buttons);
        }
        return body + message(QString::number(rows.size()) + " names found");
    };
    EXPECT_EQ(Get(port_, "/").text(), page(listed({{&aho, false}, {&berg, false}}, true)));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Shown> rows;
        bool buttons;
    };
    // Each step changes one thing the list depends on: a workbook cell, a request, a switch, a
    // photo file or a deleted row. The very next page must already show it, so no list cache may
    // outlive the change.
    const Step steps[] = {
        {"a cell changed in the workbook",
         [&] {
             aho.phone = "040 9";
             workbook_.SetCellValue(3, rowOf("Aho Anna"), aho.phone);
         },
         {{&aho, false}, {&berg, false}},
         true},
        {"an entry added by a request",
         [&] { PostForm(port_, "/", "newname=Cee+Cy&phone=1"); },
         {{&aho, false}, {&berg, false}, {&cee, false}},
         true},
        {"a rename that sorts first",
         [&] {
             cee.name = "Abe Cy";
             workbook_.SetCellValue(0, rowOf("Cee Cy"), cee.name);
         },
         {{&cee, false}, {&aho, false}, {&berg, false}},
         true},
        {"NoModify switched on",
         [&] {
             setSwitches({false, true});
         },
         {{&cee, false}, {&aho, false}, {&berg, false}},
         false},
        {"NoModify switched off", [&] { setSwitches({}); }, {{&cee, false}, {&aho, false}, {&berg, false}}, true},
        {"a photo added outside", [&] { addPhoto("Berg Bo"); }, {{&cee, false}, {&aho, false}, {&berg, true}}, true},
        {"the photo removed outside",
         [&] { QFile::remove(base_ + "/photos/Berg Bo.jpg"); },
         {{&cee, false}, {&aho, false}, {&berg, false}},
         true},
        {"an entry deleted in the workbook",
         [&] { workbook_.DeleteRow(rowOf("Aho Anna")); },
         {{&cee, false}, {&berg, false}},
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Get(port_, "/").text(), page(listed(step.rows, step.buttons)));
    }
}

TEST_F(DirectoryServiceTest, ChangeWhileAPageIsBuiltShowsUpOnTheNextPage)
{
    Entry aho{"Aho Anna", "", "", "040 1", ""};
    addEntries({aho});
    // Another request changes the entry after this page copied its rows.
    std::atomic<int> pages = 0;
    // The hook runs after a page has copied its rows. The first time only, it changes the phone in
    // row 0, column 3, under the workbook lock. The first page must keep the copied "040 1", and
    // the second must show "040 2".
    service_->ListCache().SetAfterCopyHook([&] {
        if (pages++ == 0) {
            TZAF_workbook::CallerLock lock(workbook_);
            workbook_.SetCellValue(3, 0, QStringLiteral("040 2"));
        }
    });
    EXPECT_EQ(Get(port_, "/").text(), page(columnHeaderRow("") + listRow(aho, false) + message("1 names found")));
    aho.phone = "040 2";
    EXPECT_EQ(Get(port_, "/").text(), page(columnHeaderRow("") + listRow(aho, false) + message("1 names found")));
}

TEST_F(DirectoryServiceTest, SortKeysAndTheDataFileInTheLastSortOrder)
{
    addEntries({{"Cee", "", "a@x", "3", "1"}, {"Aa", "", "c@x", "2", "3"}, {"Bee", "", "b@x", "1", "2"}});
    struct Case {
        QByteArray sortBy;
        QStringList order;
    } const cases[] = {
        {"", {"Aa", "Bee", "Cee"}},      {"phone", {"Bee", "Aa", "Cee"}}, {"gsm", {"Cee", "Bee", "Aa"}},
        {"email", {"Cee", "Bee", "Aa"}}, {"Phone", {"Aa", "Bee", "Cee"}}, {"photo", {"Aa", "Bee", "Cee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortBy.toStdString());
        const QString body = PostForm(port_, "/", "sortby=" + c.sortBy).text();
        QList<qsizetype> positions;
        for (const QString& name : c.order) {
            // Each row's hidden name field appears once, so its position gives the row order.
            positions.append(body.indexOf("name=\"name\" value=\"" + name + "\""));
        }
        EXPECT_TRUE(positions[0] >= 0 && positions[0] < positions[1] && positions[1] < positions[2])
            << body.toStdString();
        EXPECT_EQ(takeLog(), QStringList{kPeer + (c.sortBy.isEmpty() ? "> list all" : "> list sorted by " + c.sortBy)});
    }
    // After a phone sort, the add appends "Zed" at the end although its phone 0 would sort first.
    // The file is therefore saved in the last sort order without a new sort.
    PostForm(port_, "/", "sortby=phone");
    PostForm(port_, "/", "newname=Zed&phone=0");
    EXPECT_EQ(storedNames(), (QStringList{"Bee", "Aa", "Cee", "Zed"}));
}

TEST_F(DirectoryServiceTest, SearchBySubstringAndWildcardsWithNordicFolding)
{
    addEntries({{"Smith John", "", "", "040 555", ""},
                {QString::fromUtf8("Öberg Åsa"), "Chief", "asa@x", "", ""},
                {"Jones Ann", "", "", "", "0400"}});
    struct Case {
        const char* what;
        bool wildcards;
        QByteArray searchFor;
        QString logged;  // folded
        int found;
    } const cases[] = {
        {"substring of a folded name", false, "MIT", "mit", 1},
        {"Nordic capital folds", false, "%D6BERG", QString::fromUtf8("öberg"), 1},
        {"numbers by substring", false, "040", "040", 2},
        {"entities decoded", false, "%26%2377%3Bit", "mit", 1},
        {"whole-cell pattern", true, "smith*", "smith*", 1},
        {"no pattern match without star", true, "smith", "smith", 0},
        {"numbers stay substrings", true, "040", "040", 2},
        {"star shows all", true, "*", "*", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSwitches({false, false, c.wildcards});
        const QString body = PostForm(port_, "/", "searchfor=" + c.searchFor).text();
        EXPECT_TRUE(body.contains(QString::number(c.found) + " names found")) << body.toStdString();
        EXPECT_EQ(takeLog(), QStringList{kPeer + "> list \"" + c.logged + "\""});
    }
}

TEST_F(DirectoryServiceTest, AddStoresEveryColumnAndRefusesAnExistingName)
{
    // The title and phone both carry the encoded reference "&#49;23". It is stored resolved as
    // "123" in the title but as sent in the phone. Columns 5 and 8 get "0" and the rest stay
    // empty.
    const WebTestResponse added =
        PostForm(port_, "/", "newname=Smith+John&title=%26%2349%3B23&email=&phone=%26%2349%3B23&gsm=050");
    EXPECT_EQ(added.text(),
              page(message("Name \"Smith John\" added succesfully.")
                   + "<input type=hidden name=\"searchfor\" value=\"Smith John\">" + kContinueRow));
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> new name \"Smith John\" added"});
    EXPECT_EQ(storedRows(), (QList<StoredRow>{{"Smith John", "123", "", "&#49;23", "050", "0", "", "", "0", ""}}));

    // The duplicate check ignores case. A refused add logs nothing and leaves one row.
    const WebTestResponse exists = PostForm(port_, "/", "newname=smith+john");
    EXPECT_EQ(
        exists.text(),
        page(message("Name \"smith john\" already exists.")
             + "<tr><form action=\"/add\"><td colspan=7><input type=submit value=\"Back\"></td></form></tr>"
               "<tr><form action=\"/\"><td colspan=7><input type=submit value=\"Cancel\"><br><br></td></form></tr>"));
    EXPECT_EQ(takeLog(), QStringList{});
    EXPECT_EQ(storedRows().size(), 1);
}

TEST_F(DirectoryServiceTest, AddFormBytes)
{
    const QString row =
        "<tr><td><font face=\"verdana\" size=2 color=#000000>%1</td><td colspan=5><input type=edit "
        "name=\"%2\" size=%3>%4</td></tr>";
    // The whole add form is compared byte for byte, with the name hint only on the first row.
    EXPECT_EQ(Get(port_, "/add").text(),
              page("<form action=\"/\" method=post>" + row.arg("Name", "newname", "30", " (Last name first)")
                   + row.arg("Title", "title", "30", "") + row.arg("eMail", "email", "50", "")
                   + row.arg("Phone", "phone", "20", "") + row.arg("Gsm", "gsm", "20", "")
                   + "<tr><td></td><td colspan=6><input type=submit value=\"Add\"></td></tr></form>"));
}

TEST_F(DirectoryServiceTest, DeleteAsksThenDeletesAndKeepsThePhoto)
{
    addEntries({{"Smith John", "", "", "", ""}, {"Doe Jane", "", "", "", ""}});
    addPhoto("Smith John");

    // A delete by name ignores case, while messages show the name as typed. The question only
    // asks, so both rows remain.
    EXPECT_EQ(Get(port_, "/?delname=SMITH+JOHN").text(),
              page(message("Are you sure to delete \"SMITH JOHN\"?")
                   + "<tr><form action=\"/\"><td colspan=7><input type=hidden name=\"delname2\" value=\"SMITH JOHN\">"
                     "<input type=submit value=\"Confirm\"><br><br></td></form></tr>"));
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> confirmed delete of \"SMITH JOHN\""});
    EXPECT_EQ(storedRows().size(), 2);

    EXPECT_EQ(Get(port_, "/?delname2=SMITH+JOHN").text(),
              page(message("Name \"SMITH JOHN\" deleted succesfully.") + kContinueRow));
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> deleted \"SMITH JOHN\""});
    EXPECT_EQ(storedNames(), QStringList{"Doe Jane"});
    // A delete removes the row but leaves the photo file on disk.
    EXPECT_TRUE(QFile::exists(base_ + "/photos/Smith John.jpg"));

    // An unknown name gives the same answer and log line whether it asks or confirms.
    for (const QByteArray field : {"delname", "delname2"}) {
        EXPECT_EQ(Get(port_, "/?" + field + "=Nobody").text(),
                  page(message("Name \"Nobody\" was not found.") + kContinueRow));
        EXPECT_EQ(takeLog(), QStringList{kPeer + "> failed to delete \"Nobody\""});
    }
}

// The expected edit form. The name appears as requested, not as stored, and the notes fill the
// textarea. The Modify button and the upload form appear only when asked for. The upload form
// posts multipart data to the name's own path, with the search text in the query.
QString modifyForm(const QString& n, const Entry& e, const QString& notes, const QString& searchFor, bool photo,
                   bool modifyButton, bool uploadForm)
{
    const QString label = "<tr><td><font face=\"verdana\" size=2 color=#000000>%1</td><td colspan=5>";
    QString body = "<form action=\"/\" method=post>" + label.arg("Name")
        + "<input type=hidden name=\"modname\" value=\"" + n + "\" size=30>\"<b>" + n + "</b>\"</td></tr>";
    body += label.arg("Title") + "<input type=edit name=\"title\" value=\"" + e.title + "\" size=30></td></tr>";
    body += label.arg("eMail") + "<input type=edit name=\"email\" value=\"" + e.email + "\" size=50></td></tr>";
    body += label.arg("Phone") + "<input type=edit name=\"phone\" value=\"" + e.phone + "\" size=20></td></tr>";
    body += label.arg("Gsm") + "<input type=edit name=\"gsm\" value=\"" + e.gsm + "\" size=20></td></tr>";
    body +=
        "<tr valign=top><td><font face=\"verdana\" size=2 color=#000000>Notes</td><td colspan=5><textarea "
        "name=\"notes\" rows=5 cols=50>"
        + notes + "</textarea></td></tr>";
    body += "<input type=hidden name=\"searchfor\" value=\"" + searchFor + "\">";
    if (modifyButton) {
        body += "<tr><td></td><td colspan=6><input type=submit value=\"Modify\"><br><br></td></tr>";
    }
    body += "</form>" + label.arg("Photo")
        + (photo ? "<img src=\"/photos/" + n + ".jpg\">"
                 : "<font face=\"verdana\" size=2 color=#000000>No Photo Available")
        + "</td></tr>";
    if (uploadForm) {
        body += "<tr><form method=post action=\"" + n + "?searchfor=" + n + "\" enctype=\"multipart/form-data\"><td></td>"
                "<td colspan=6><input type=file size=70 name=file><br><input type=submit value=\"Send file\"><br><br>"
                "</td></form></tr>";
    }
    return body;
}

TEST_F(DirectoryServiceTest, ModifyFormFollowsTheSwitchesOfTheMoment)
{
    const Entry smith{"Smith John", "Engineer", "js@x", "040", "050"};
    addEntries({smith});
    // Column 7 is what the edit form shows as notes.
    workbook_.SetCellValue(7, 0, QString("line one"));
    addPhoto("Smith John");

    struct Case {
        Switches switches;
        bool modifyButton;
        bool uploadForm;
    } const cases[] = {{{}, true, true}, {{false, true}, false, true}, {{true, false}, true, false}};
    for (const Case& c : cases) {
        setSwitches(c.switches);
        EXPECT_EQ(PostForm(port_, "/mod", "name=Smith+John&searchfor=mit").text(),
                  page(modifyForm("Smith John", smith, "line one", "mit", true, c.modifyButton, c.uploadForm), "mit"));
        EXPECT_EQ(takeLog(), QStringList{kPeer + "> modifying \"Smith John\""});
    }

    setSwitches({});
    QFile::remove(base_ + "/photos/Smith John.jpg");
    // The GET look-up in lower case still finds the entry. With its photo removed, the form shows
    // the no-photo text.
    EXPECT_EQ(Get(port_, "/mod?name=smith+john").text(),
              page(modifyForm("smith john", smith, "line one", "", false, true, true)));
    takeLog();

    EXPECT_EQ(Get(port_, "/mod?name=Nobody").text(), page(message("Failed to locate name \"Nobody\".") + kContinueRow));
    // The "modifying" line is logged before the look-up, so a miss gives two lines.
    EXPECT_EQ(takeLog(), (QStringList{kPeer + "> modifying \"Nobody\"", kPeer + "> failed to edit \"Nobody\""}));
}

TEST_F(DirectoryServiceTest, ModificationRewritesTheRowButKeepsColumnsFiveAndEight)
{
    PostForm(port_, "/", "newname=Smith+John&title=Old&password=secret");
    takeLog();
    // The row takes the name as typed in modname and rewrites columns 1 to 4 and 7 from the form.
    // The stored "0" in columns 5 and 8 stays as it was.
    const WebTestResponse modified =
        PostForm(port_, "/", "modname=SMITH+JOHN&title=New&email=e%40x&phone=1&gsm=2&notes=hi");
    EXPECT_EQ(modified.text(),
              page(message("Name \"SMITH JOHN\" modified succesfully.")
                   + "<tr><form action=\"/\"><input type=hidden name=\"searchfor\" value=\"SMITH JOHN\"><td colspan=7>"
                     "<input type=submit value=\"Continue\"><br><br></td></form></tr>"));
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> modified \"SMITH JOHN\""});
    EXPECT_EQ(storedRows(), (QList<StoredRow>{{"SMITH JOHN", "New", "e@x", "1", "2", "0", "", "hi", "0", ""}}));

    EXPECT_EQ(PostForm(port_, "/", "modname=Nobody").text(),
              page(message("Name \"Nobody\" was not found for modify.") + kContinueRow));
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> failed to modify \"Nobody\""});
}

TEST_F(DirectoryServiceTest, NameWithQuoteAndMarkupRoundTrips)
{
    const QString name = "Smith \"<b>\" John";
    const QString escaped = "Smith &quot;&lt;b&gt;&quot; John";
    // FormValue encodes the name for a form body. It is stored raw and must appear escaped in
    // every page.
    const QByteArray form = FormValue(name);

    EXPECT_TRUE(PostForm(port_, "/", "newname=" + form).text().contains("Name \"" + escaped + "\" added"));
    EXPECT_EQ(storedNames(), QStringList{name});

    const QString list = Get(port_, "/").text();
    EXPECT_TRUE(list.contains("<input type=hidden name=\"name\" value=\"" + escaped + "\">")) << list.toStdString();
    // A raw "<b>" followed by a quote would mean the name reached the page unescaped.
    EXPECT_FALSE(list.contains("<b>\""));

    const QString form2 = PostForm(port_, "/mod", "name=" + form).text();
    EXPECT_TRUE(form2.contains("name=\"modname\" value=\"" + escaped + "\" size=30>\"<b>" + escaped + "</b>\""));
    PostForm(port_, "/", "modname=" + form + "&title=T");
    EXPECT_EQ(storedRows().value(0).value(1), QString("T"));

    EXPECT_TRUE(Get(port_, "/?delname=" + form).text().contains("name=\"delname2\" value=\"" + escaped + "\""));
    Get(port_, "/?delname2=" + form);
    EXPECT_EQ(storedNames(), QStringList{});
}

TEST_F(DirectoryServiceTest, ChangesFromAnotherSiteAreRefused)
{
    addEntries({{"Smith John", "", "", "", ""}});
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(port_);
    struct Case {
        const char* what;
        QByteArray target;
        QList<QByteArray> headers;
        bool refused;
        QString foreign;
    } const cases[] = {
        {"hidden image deleting",
         "/?delname2=Smith+John",
         {"Referer: http://evil.example/page.html"},
         true,
         "http://evil.example"},
        {"foreign add", "/?newname=X", {"Origin: http://evil.example:8080"}, true, "http://evil.example:8080"},
        {"foreign modify", "/?modname=Smith+John&title=X", {"Origin: http://127.0.0.1:1"}, true, "http://127.0.0.1:1"},
        {"foreign question is harmless", "/?delname=Smith+John", {"Origin: http://evil.example"}, false, ""},
        {"own referer", "/?modname=Smith+John&title=Y", {"Referer: " + own + "/mod"}, false, ""},
        {"no header", "/?modname=Smith+John&title=Z", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<StoredRow> before = storedRows();
        const WebTestResponse response = Get(port_, c.target, c.headers);
        const QStringList log = takeLog();
        if (c.refused) {
            EXPECT_EQ(response.status, 403);
            EXPECT_EQ(
                response.text(),
                page(message("The change was refused because the request came from another site.") + kContinueRow));
            EXPECT_EQ(log, QStringList{kPeer + "> refused change from other site \"" + c.foreign + "\""});
            // A refused change must leave the stored rows exactly as before.
            EXPECT_EQ(storedRows(), before);
        } else {
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(log.size(), 1);
        }
    }
    // The two accepted modifies ran in order, so the last title, "Z", is stored.
    EXPECT_EQ(storedRows().value(0).value(1), QString("Z"));

    // An upload from another site is refused before its body is looked at.
    const QByteArray multipart = "POST /Smith%20John?searchfor=Smith+John HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(port_)
        + "\r\nOrigin: http://evil.example\r\nContent-Type: multipart/form-data; boundary=xx\r\n"
          "Content-Length: 4\r\n\r\n--xx";
    EXPECT_EQ(SendRawRequest(port_, multipart).status, 403);
    EXPECT_EQ(takeLog(), QStringList{kPeer + "> refused change from other site \"http://evil.example\""});
    setSwitches({true});
    // With uploads off, the same request is not treated as an upload at all.
    EXPECT_EQ(SendRawRequest(port_, multipart).status, 200);  // NoUpload: an ordinary list page
}

TEST_F(DirectoryServiceTest, ConcurrentAddsAreAllStoredOnce)
{
    // 8 clients times 12 adds gives 96 distinct names. Adds with i equal to 0, 4 and 8 also sort
    // by phone, which reorders rows while other clients add.
    constexpr int kClients = 8;
    constexpr int kAddsPerClient = 12;
    std::vector<std::unique_ptr<QThread>> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back(QThread::create([this, client] {
            for (int i = 0; i < kAddsPerClient; ++i) {
                PostForm(port_, "/", "newname=Person+" + QByteArray::number(client) + "-" + QByteArray::number(i));
                if (i % 4 == 0) {
                    Get(port_, "/?sortby=phone");  // sorts in place while others add
                }
            }
        }));
        clients.back()->start();
    }
    for (auto& client : clients) {
        client->wait();
    }
    const QStringList names = storedNames();
    EXPECT_EQ(names.size(), kClients * kAddsPerClient);
    // A count of 96 distinct names means no add was lost to a concurrent sort or save, and none
    // was stored twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), kClients * kAddsPerClient);
}

// Pages built beside adds, renames and re-sorts are each whole: their rows are one moment's rows,
// in order, counted right; and the page after the last change shows every change.
TEST_F(DirectoryServiceTest, PagesBesideChangesAreWholeAndTheNextOneIsCurrent)
{
    constexpr int kWriters = 3;
    constexpr int kChangesEach = 15;
    constexpr int kReaders = 3;
    std::atomic<bool> writing = true;
    std::atomic<int> badPages = 0;
    const QRegularExpression nameField("name=\"name\" value=\"([^\"]*)\"");
    const QRegularExpression count("(\\d+) names found");
    // A page is whole when its names are already in sorted order and the count line equals the
    // number of rows shown.
    const auto pageIsWhole = [&](const QString& body) {
        QStringList names;
        for (auto match = nameField.globalMatch(body); match.hasNext();) {
            names.append(match.next().captured(1));
        }
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        return sorted == names && count.match(body).captured(1).toInt() == names.size();
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int reader = 0; reader < kReaders; ++reader) {
        threads.emplace_back(QThread::create([&] {
            while (writing) {
                if (!pageIsWhole(Get(port_, "/").text())) {
                    ++badPages;
                }
            }
        }));
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        // Names like "W0+3" arrive as "W0 3". Phones fall from 100, and every third add (i
        // divisible by 3) is then modified to phone 1 and gsm "renamed".
        threads.emplace_back(QThread::create([&, writer] {
            for (int i = 0; i < kChangesEach; ++i) {
                const QByteArray name = "W" + QByteArray::number(writer) + "+" + QByteArray::number(i);
                PostForm(port_, "/", "newname=" + name + "&phone=" + QByteArray::number(100 - i));
                if (i % 3 == 0) {
                    PostForm(port_, "/", "modname=" + name + "&phone=1&gsm=renamed");
                }
            }
        }));
    }
    // All threads start only after all are created. Writers are joined first, then writing is
    // cleared, so readers keep reading until the last change.
    for (auto& thread : threads) {
        thread->start();
    }
    for (size_t t = kReaders; t < threads.size(); ++t) {
        threads[t]->wait();
    }
    writing = false;
    for (int reader = 0; reader < kReaders; ++reader) {
        threads[reader]->wait();
    }
    EXPECT_EQ(badPages, 0);

    const QString last = Get(port_, "/").text();
    EXPECT_TRUE(pageIsWhole(last));
    EXPECT_TRUE(last.contains(QString::number(kWriters * kChangesEach) + " names found"));
    // Writers modify at i = 0, 3, 6, 9 and 12, which is (15 + 2) / 3 = 5 times each, so 3 × 5 = 15
    // rows show "renamed".
    EXPECT_EQ(last.count("renamed</td>"), kWriters * ((kChangesEach + 2) / 3));
}

// List pages sort the rows in place; look-ups running beside them must still find every name.
TEST_F(DirectoryServiceTest, LookUpsBesideSortingListsFindEveryName)
{
    // Phone order is the reverse of name order, so every sort moves nearly every row.
    constexpr int kEntries = 1000;
    constexpr int kRounds = 100;
    std::vector<Entry> entries;
    for (int i = 0; i < kEntries; ++i) {
        // Names "Person 0000" to "Person 0999" with phones 9999 down to 9000.
        entries.push_back({QString("Person %1").arg(i, 4, 10, QChar('0')), "", "", QString::number(9999 - i), ""});
    }
    addEntries(entries);
    const QStringList sortKeys = {"name", "phone"};

    // Each round the threads leave the barrier together, and the look-ups go on until that
    // round's sort is over, so every sort has look-ups beside it whatever the timing.
    std::barrier roundStart(3);
    // A look-up thread keeps asking until sortsDone passes its round. The sorter stores round + 1
    // only after its sort returns, so every sort has at least one look-up beside it.
    std::atomic<int> sortsDone = 0;
    QStringList misses;
    QMutex missesLock;
    // Neither look-up changes data: delname only asks for confirmation and /mod only shows a form.
    // A miss text therefore means a name went briefly unfound while rows were moving.
    const auto lookUp = [&](const QString& document, const QString& field, const QString& missText) {
        int asked = 0;
        for (int round = 0; round < kRounds; ++round) {
            roundStart.arrive_and_wait();
            do {
                // Since 97 and 1000 share no factor, the stride visits every name once per 1000
                // asks: 0, 97, 194, and so on.
                const QString name = entries[(asked++ * 97) % kEntries].name;
                if (handle(document, {field + "=" + name}).contains(missText)) {
                    QMutexLocker lock(&missesLock);
                    misses << QString("%1 %2 in round %3").arg(document, name).arg(round);
                }
            } while (sortsDone.load() <= round);
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    threads.emplace_back(QThread::create([&] {
        for (int round = 0; round < kRounds; ++round) {
            roundStart.arrive_and_wait();
            // The sort alternates between name and phone, so each round reverses nearly every row.
            handle("/", {"sortby=" + sortKeys[round % sortKeys.size()]});
            sortsDone.store(round + 1);
        }
    }));
    threads.emplace_back(QThread::create([&] { lookUp("/", "delname", "was not found"); }));
    threads.emplace_back(QThread::create([&] { lookUp("/mod", "name", "Failed to locate name"); }));
    for (auto& thread : threads) {
        thread->start();
    }
    for (auto& thread : threads) {
        thread->wait();
    }
    EXPECT_EQ(misses, QStringList());
}

TEST_F(DirectoryServiceTest, FailedSaveIsReportedNotClaimedAsSuccess)
{
    // A folder where the data file should be: no save can replace it.
    QFile::remove(dataFile_);
    // A folder now sits at the data file's path, so replacing the file must fail.
    QDir().mkpath(dataFile_);
    const WebTestResponse response = PostForm(port_, "/", "newname=Smith+John");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.text(),
              page(message("The change was made but could not be saved to the data file.") + kContinueRow));
    // The change is logged first and the failed save after it: the row was added in memory before
    // the save was tried.
    EXPECT_EQ(
        takeLog(),
        (QStringList{kPeer + "> new name \"Smith John\" added", kPeer + "> failed to save \"" + dataFile_ + "\""}));
}

}  // namespace
