/*
 * Supplies the short date pattern, the long time pattern and the decimal separator for display.
 * They come either from the system locale, computed once and cached, or from an override that
 * tests set. The override is a file-level optional guarded by one mutex, shared by the free
 * setters and ScopedLocaleFormats. The time pattern is cleaned by tokenizing it into field runs
 * and literals, dropping zone fields and adding seconds.
 */
#include "util/LocaleFormats.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

QMutex overrideMutex;
std::optional<LocaleFormats> overrideFormats;

struct PatternToken {
    QString text;
    bool isField = false;
};

// Splits a Qt date-time pattern into runs of one field letter and literal text
// (quoted parts stay literal, '' is a quote).
QList<PatternToken> tokenize(const QString& pattern)
{
    QList<PatternToken> tokens;
    auto appendLiteral = [&tokens](QChar c) {
        if (tokens.isEmpty() || tokens.last().isField) {
            tokens.append({QString(), false});
        }
        tokens.last().text.append(c);
    };
    qsizetype i = 0;
    // Example: "HH:mm:ss t" becomes the fields HH, mm, ss and t, separated by the literals ":",
    // ":" and " "; only a run of one repeated letter forms a field, so "AP" gives two fields.
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Keep the quoted literal verbatim so the pattern stays valid when joined again.
            qsizetype end = i + 1;
            // An unterminated quote runs to the end of the pattern; a doubled quote inside is
            // stepped over as an escaped one.
            while (end < pattern.size()) {
                if (pattern[end] == u'\'') {
                    if (end + 1 < pattern.size() && pattern[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            for (qsizetype k = i; k <= end && k < pattern.size(); ++k) {
                appendLiteral(pattern[k]);
            }
            i = end + 1;
        } else if (c.isLetter()) {
            qsizetype end = i;
            while (end < pattern.size() && pattern[end] == c) {
                ++end;
            }
            tokens.append({pattern.mid(i, end - i), true});
            i = end;
        } else {
            appendLiteral(c);
            ++i;
        }
    }
    return tokens;
}

bool isFieldOf(const PatternToken& token, QChar letter)
{
    return token.isField && !token.text.isEmpty() && token.text[0] == letter;
}

}  // namespace

QString longTimePatternWithoutZone(const QString& pattern)
{
    QList<PatternToken> tokens = tokenize(pattern);
    // i is not advanced after a removal, because the next token has moved into slot i.
    for (qsizetype i = 0; i < tokens.size();) {
        if (!isFieldOf(tokens[i], u't')) {
            ++i;
            continue;
        }
        tokens.removeAt(i);
        // The blank that separated the zone from its neighbour goes with it.
        if (i > 0 && !tokens[i - 1].isField) {
            QString& before = tokens[i - 1].text;
            while (!before.isEmpty() && before.back().isSpace()) {
                before.chop(1);
            }
        } else if (i < tokens.size() && !tokens[i].isField) {
            QString& after = tokens[i].text;
            while (!after.isEmpty() && after.front().isSpace()) {
                after.remove(0, 1);
            }
        }
    }
    bool hasSeconds = false;
    qsizetype lastMinutes = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        hasSeconds = hasSeconds || isFieldOf(tokens[i], u's');
        if (isFieldOf(tokens[i], u'm')) {
            lastMinutes = i;
        }
    }
    // Seconds go right after the last minutes field, so "h:mm AP" becomes "h:mm:ss AP".
    if (!hasSeconds && lastMinutes >= 0) {
        tokens.insert(lastMinutes + 1, {QStringLiteral(":"), false});
        tokens.insert(lastMinutes + 2, {QStringLiteral("ss"), true});
    }
    QString result;
    for (const PatternToken& token : tokens) {
        result += token.text;
    }
    return result.trimmed();
}

LocaleFormats LocaleFormats::fromSystem()
{
    const QLocale locale = QLocale::system();
    const QString decimalPoint = locale.decimalPoint();
    // Qt gives the decimal point as a string; only its first character is kept, with '.' when it
    // is empty.
    return {locale.dateFormat(QLocale::ShortFormat), longTimePatternWithoutZone(locale.timeFormat(QLocale::LongFormat)),
            decimalPoint.isEmpty() ? QChar(u'.') : decimalPoint[0]};
}

LocaleFormats currentLocaleFormats()
{
    {
        QMutexLocker locker(&overrideMutex);
        // The lock is released before the system formats are read, and a copy is returned, so no
        // caller keeps a reference to the guarded optional.
        if (overrideFormats) {
            return *overrideFormats;
        }
    }
    // Initialised once, on the first call that finds no override; later changes to the system
    // locale are not seen.
    static const LocaleFormats systemFormats = LocaleFormats::fromSystem();
    return systemFormats;
}

void setLocaleFormatsOverride(const LocaleFormats& formats)
{
    QMutexLocker locker(&overrideMutex);
    overrideFormats = formats;
}

void clearLocaleFormatsOverride()
{
    QMutexLocker locker(&overrideMutex);
    overrideFormats.reset();
}

ScopedLocaleFormats::ScopedLocaleFormats(const LocaleFormats& formats)
{
    QMutexLocker locker(&overrideMutex);
    // Saves whatever was in force, including no override at all, so the destructor restores
    // exactly that.
    hadOverride_ = overrideFormats.has_value();
    if (hadOverride_) {
        previous_ = *overrideFormats;
    }
    overrideFormats = formats;
}

ScopedLocaleFormats::~ScopedLocaleFormats()
{
    QMutexLocker locker(&overrideMutex);
    if (hadOverride_) {
        overrideFormats = previous_;
    } else {
        overrideFormats.reset();
    }
}

QChar DecimalSeparator()
{
    return currentLocaleFormats().decimalSeparator;
}

QString formatShortDate(const QDate& date)
{
    // Only the pattern comes from the override; month and day names still come from the system
    // locale.
    return QLocale::system().toString(date, currentLocaleFormats().shortDate);
}

QString formatLongTime(const QTime& time)
{
    return QLocale::system().toString(time, currentLocaleFormats().longTime);
}
