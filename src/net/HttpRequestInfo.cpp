/*
 * Finds "name=value" entries by name without regard to case and returns the text after the first
 * "=" of the first entry that matches.
 */
#include "net/HttpRequestInfo.h"

QStringView ValueViewByName(const QStringList& entries, QStringView name)
{
    for (const QString& entry : entries) {
        const qsizetype at = entry.indexOf(QLatin1Char('='));
        const QStringView entryName = at < 0 ? QStringView(entry) : QStringView(entry).left(at);
        // Names that differ in length never match, however their case is folded.
        if (entryName.size() != name.size() || entryName.compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // An entry without "=" matches by its whole text, and the search then stops with an empty
        // value.
        return at < 0 ? QStringView() : QStringView(entry).mid(at + 1);
    }
    return QStringView();
}

QString ValueByName(const QStringList& entries, QStringView name)
{
    return ValueViewByName(entries, name).toString();
}
