#include "web/DocumentPath.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "util/FileUtils.h"

namespace {

// Appends `text`, leaving out a "/" that would follow another. Written as bytes only when every
// character is plain ASCII: null otherwise.
template <typename Char>
Char* appendCollapsed(Char* out, bool& afterSlash, QStringView text)
{
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* at = text.utf16(); at != end; ++at) {
        const char16_t c = *at;
        if (sizeof(Char) == 1 && c >= 0x80) {
            return nullptr;
        }
        const bool slash = c == u'/';
        if (!(slash && afterSlash)) {
            *out++ = Char(c);
        }
        afterSlash = slash;
    }
    return out;
}

QStringView withoutTrailingSlashes(const QString& baseFolder)
{
    QStringView base(baseFolder);
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

// Paths up to this length in plain characters are named to the system from the stack.
constexpr qsizetype kStackPathBytes = 512;

// As IsExistingFile; every request asks, so a plain path costs no allocation.
bool isExistingFile(const QString& path)
{
    char local[kStackPathBytes];
    if (path.isEmpty() || path.size() >= kStackPathBytes) {
        return IsExistingFile(path);
    }
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c >= 0x80) {
            return IsExistingFile(path);
        }
        local[i] = char(c);
    }
    local[path.size()] = '\0';
    struct stat info = {};
    return ::stat(local, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QString MapDocumentPath(const QString& baseFolder, const QString& document)
{
    // Backslashes were turned into "/" by the server's path decoding already. Written in one
    // allocation.
    const QStringView base = withoutTrailingSlashes(baseFolder);
    QString mapped(base.size() + 1 + document.size(), Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(mapped.data());
    bool afterSlash = false;
    char16_t* out = appendCollapsed(start, afterSlash, base);
    out = appendCollapsed(out, afterSlash, u"/");
    out = appendCollapsed(out, afterSlash, document);
    mapped.truncate(out - start);
    return mapped;
}

bool MapsToExistingFile(const QString& baseFolder, const QString& document)
{
    const QStringView base = withoutTrailingSlashes(baseFolder);
    char local[kStackPathBytes];
    char* out = nullptr;
    if (base.size() + 1 + document.size() < kStackPathBytes) {
        bool afterSlash = false;
        out = appendCollapsed(local, afterSlash, base);
        out = out ? appendCollapsed(out, afterSlash, u"/") : nullptr;
        out = out ? appendCollapsed(out, afterSlash, document) : nullptr;
    }
    if (out == nullptr) {
        return IsExistingFile(MapDocumentPath(baseFolder, document));
    }
    *out = '\0';
    struct stat info = {};
    return ::stat(local, &info) == 0 && S_ISREG(info.st_mode);
}

QString LeafOfMappedPath(const QString& mappedPath)
{
    return mappedPath.mid(mappedPath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsServableFile(const QString& baseFolder, const QString& mappedPath)
{
    // Most requests name no file: one status call settles them.
    if (!isExistingFile(mappedPath)) {
        return false;
    }
    const QFileInfo file(mappedPath);
    const QString canonicalBase = QFileInfo(baseFolder).canonicalFilePath();
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalBase.isEmpty() || canonicalFile.isEmpty()) {
        return false;
    }
    const QString inside = canonicalBase.endsWith(QLatin1Char('/')) ? canonicalBase : canonicalBase + QLatin1Char('/');
    return canonicalFile.startsWith(inside);
}
