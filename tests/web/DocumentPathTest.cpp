/*
 * Checks how request document paths turn into file paths under a base folder and which of them may
 * be served. MapDocumentPath joins the base and the document path and collapses runs of slashes,
 * and LeafOfMappedPath takes the last name from the result. IsServableFile checks a mapped path
 * against the base, and MapsToExistingFile does the mapping and the existence check in one call.
 * The file-system tests build a real tree inside a QTemporaryDir, so each run starts from the same
 * files.
 */
#include "web/DocumentPath.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Pure text mapping with no file system. A trailing slash survives collapsing, so the leaf is
// empty; "/" maps to the base with one trailing slash.
TEST(DocumentPath, MapsDocumentsUnderTheBaseFolderAndCollapsesSlashes)
{
    struct Case {
        const char* document;
        const char* mapped;
        const char* leaf;
    } const cases[] = {
        {"/", "/srv/dir/", ""},
        {"/photos/Smith John.jpg", "/srv/dir/photos/Smith John.jpg", "Smith John.jpg"},
        {"//about", "/srv/dir/about", "about"},
        {"/a///b//", "/srv/dir/a/b/", ""},
        {"/../x", "/srv/dir/../x", "x"},  // mapping applies no ".." rule; serving checks
    };
    // SCOPED_TRACE labels any failure with the document, so a failing row names itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const QString mapped = MapDocumentPath("/srv/dir", c.document);
        EXPECT_EQ(mapped, QString(c.mapped));
        EXPECT_EQ(LeafOfMappedPath(mapped), QString(c.leaf));
    }
    // A base given with a trailing slash is not doubled: "/srv/dir/" plus "/about" still gives
    // "/srv/dir/about".
    EXPECT_EQ(MapDocumentPath("/srv/dir/", "/about"), QString("/srv/dir/about"));
}

TEST(DocumentPath, ServesOnlyRegularFilesInsideTheBaseFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The base is a subfolder of the temporary root, so "secret.txt" sits just outside it and can
    // be reached with one "..".
    const QString base = root.filePath("base");
    QDir().mkpath(base + "/photos");
    auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    write(base + "/photos/Smith John.jpg");
    write(root.filePath("secret.txt"));
    // This symbolic link's own path is inside the base but its target is not, so a purely textual
    // prefix check would accept it.
    QFile::link(root.filePath("secret.txt"), base + "/outside-link.txt");
    // This link resolves to a file inside the base and must be accepted, so links are judged by
    // where they lead, not refused outright.
    QFile::link(base + "/photos/Smith John.jpg", base + "/inside-link.jpg");

    struct Case {
        const char* document;
        bool served;
    } const cases[] = {
        {"/photos/Smith John.jpg", true},    {"/inside-link.jpg", true},   {"/photos", false},  // a folder
        {"/photos/nobody.jpg", false},                                                          // missing
        {"/../secret.txt", false},                                          // ".." out of the base folder
        {"/photos/../../secret.txt", false}, {"/outside-link.txt", false},  // symbolic link out of the base folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Mapping and checking are separate calls: IsServableFile gets the already mapped path
        // together with the base.
        EXPECT_EQ(IsServableFile(base, MapDocumentPath(base, c.document)), c.served);
    }
}

TEST(DocumentPath, TellsWhetherTheMappedPathIsAnExistingFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.filePath("base");
    QDir().mkpath(base + "/photos");
    // The files are opened for writing and closed at once, so they exist with zero bytes; an empty
    // file still counts as existing.
    for (const QString& name : {QString("Smith John.jpg"), QString::fromUtf8("Öberg Åsa.jpg")}) {
        QFile f(base + "/photos/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each "/." names the current folder, so this 622-character path still resolves to
    // "photos/Smith John.jpg".
    const QString longWay = "/photos" + QString("/.").repeated(300) + "/Smith John.jpg";

    struct Case {
        QString document;
        bool exists;
    } const cases[] = {
        {"/photos/Smith John.jpg", true},
        {"//photos///Smith John.jpg", true},
        {QString::fromUtf8("/photos/Öberg Åsa.jpg"), true},  // beyond ASCII
        {longWay, true},                                      // longer than a path on the stack
        {longWay + "x", false},
        {"/photos", false},  // a folder
        {"/photos/nobody.jpg", false},
        {"/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        EXPECT_EQ(MapsToExistingFile(base, c.document), c.exists);
        // Each row is checked again with a trailing slash on the base, so the result must not
        // depend on how the base is spelled.
        EXPECT_EQ(MapsToExistingFile(base + "/", c.document), c.exists);
    }
}

}  // namespace
