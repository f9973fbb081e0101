/*
 * Tests HttpSessionList, whose touchOrStart takes candidate identifiers, a peer text and a time in
 * milliseconds, and returns whether it started a new session and under which identifier. A session
 * lives for the timeout after its last use and belongs only to its peer. A session used only once
 * is not stored, because its identifier alone proves it. purge drops stale stored sessions, or
 * ends every session when asked.
 */
#include "net/HttpSessionList.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

constexpr qint64 TimeoutMs = 60000;

TEST(HttpSessionList, ReusesALiveSessionOfTheSamePeerOnly)
{
    HttpSessionList sessions(TimeoutMs);
    const HttpSessionList::Lookup first = sessions.touchOrStart({}, "10.0.0.1", 0);
    EXPECT_TRUE(first.started);
    EXPECT_EQ(first.identifier.size(), HttpSessionList::IdentifierLength);

    // The unknown candidate is skipped and the matching one is taken.
    const HttpSessionList::Lookup again = sessions.touchOrStart({"unknown", first.identifier}, "10.0.0.1", 1000);
    EXPECT_FALSE(again.started);
    EXPECT_EQ(again.identifier, first.identifier);

    // The right identifier from another peer still starts a new session.
    EXPECT_TRUE(sessions.touchOrStart({first.identifier}, "10.0.0.2", 1000).started);

    // The use at 1000 counts: still live 60 s after it, not after that.
    EXPECT_FALSE(sessions.touchOrStart({first.identifier}, "10.0.0.1", 1000 + TimeoutMs).started);
    // The call at 61000 touched the session again, so it lives until 121000; 122001 is past that.
    EXPECT_TRUE(sessions.touchOrStart({first.identifier}, "10.0.0.1", 2001 + 2 * TimeoutMs).started);
}

TEST(HttpSessionList, OnlyTheIdentifierItselfSelectsItsSession)
{
    HttpSessionList sessions(TimeoutMs);
    const QString identifier = sessions.touchOrStart({}, "p", 0).identifier;
    QString wide = identifier;
    wide[3] = QChar(0x100 + wide[3].unicode());  // same low byte, another character
    // If lowering changes nothing, upper case is tried so that the text differs.
    QString otherCase = identifier.toLower();
    if (otherCase == identifier) {
        otherCase = identifier.toUpper();
    }
    // A prefix, an extension, a case change and a wide character must each start a new session.
    const QStringList others = {identifier.left(14), identifier + "x", otherCase, wide};
    for (const QString& other : others) {
        SCOPED_TRACE(other.toStdString());
        const HttpSessionList::Lookup lookup = sessions.touchOrStart({other}, "p", 1);
        EXPECT_TRUE(lookup.started);
        EXPECT_NE(lookup.identifier, identifier);
    }
    // The real identifier still matches after all those misses.
    EXPECT_FALSE(sessions.touchOrStart({identifier}, "p", 1).started);
}

TEST(HttpSessionList, PurgeEndsStaleSessionsOrAll)
{
    HttpSessionList sessions(TimeoutMs);
    const QString early = sessions.touchOrStart({}, "a", 0).identifier;
    const QString touched = sessions.touchOrStart({}, "b", 0).identifier;
    sessions.touchOrStart({touched}, "b", 50000);
    // early and late were used once; touched was used twice, at 0 and 50000.
    const QString late = sessions.touchOrStart({}, "c", 50000).identifier;
    // Only the session used again is kept; the others live in their identifiers.
    EXPECT_EQ(sessions.count(), 1);

    // At 60001, touched (last used at 50000) lives until 110000, so nothing is dropped.
    sessions.purge(false, TimeoutMs + 1);
    EXPECT_EQ(sessions.count(), 1);
    // early, made at 0, ran out at 60000.
    EXPECT_TRUE(sessions.touchOrStart({early}, "a", TimeoutMs + 1).started);
    EXPECT_FALSE(sessions.touchOrStart({touched}, "b", TimeoutMs + 1).started);
    // touched, last used at 60001, lived until 120001, so purging at 120002 drops it.
    sessions.purge(false, TimeoutMs + 2 + TimeoutMs);
    EXPECT_EQ(sessions.count(), 0);

    // late, made at 50000, is still live at exactly 110000.
    EXPECT_FALSE(sessions.touchOrStart({late}, "c", 50000 + TimeoutMs).started);
    sessions.purge(true, 50000 + TimeoutMs);
    EXPECT_EQ(sessions.count(), 0);
    // purge(true) also ends sessions that lived only in their identifiers.
    EXPECT_TRUE(sessions.touchOrStart({late}, "c", 50000 + TimeoutMs).started);
}

TEST(HttpSessionList, SessionsNeverUsedAgainTakeNoMemory)
{
    HttpSessionList sessions(TimeoutMs);
    QStringList identifiers;
    for (int i = 0; i < 10000; ++i) {
        // i / 10 puts ten identifiers in each millisecond, from 0 to 999.
        identifiers.append(sessions.touchOrStart({}, "p", i / 10).identifier);
    }
    EXPECT_EQ(sessions.count(), 0);
    // Each of them is still a live session of its own.
    for (int i = 0; i < identifiers.size(); i += 997) {
        // At 2000, even an identifier made at 0 is well inside the 60000 ms timeout.
        const HttpSessionList::Lookup lookup = sessions.touchOrStart({identifiers[i]}, "p", 2000);
        EXPECT_FALSE(lookup.started);
        EXPECT_EQ(lookup.identifier, identifiers[i]);
    }
    EXPECT_EQ(QSet<QString>(identifiers.begin(), identifiers.end()).size(), identifiers.size());
}

TEST(HttpSessionList, AnotherListsIdentifiersNameNoSession)
{
    HttpSessionList mine(TimeoutMs);
    HttpSessionList theirs(TimeoutMs);
    for (int i = 0; i < 100; ++i) {
        const QString foreign = theirs.touchOrStart({}, "p", 0).identifier;
        // An identifier made by another list must never match a session here.
        EXPECT_TRUE(mine.touchOrStart({foreign}, "p", 0).started) << foreign.toStdString();
    }
}

TEST(HttpSessionList, IdentifiersUseTheAlphabetAndDiffer)
{
    // 62 characters: 26 lower-case letters, 26 upper-case letters and 10 digits.
    const QString alphabet = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
    HttpSessionList sessions(TimeoutMs);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString identifier = sessions.touchOrStart({}, "p", 0).identifier;
        for (QChar c : identifier) {
            ASSERT_TRUE(alphabet.contains(c)) << identifier.toStdString();
        }
        seen.insert(identifier);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(HttpSessionList, EveryCharacterOfTheAlphabetEquallyLikely)
{
    const QString alphabet = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
    HttpSessionList sessions(TimeoutMs);
    QHash<QChar, int> counts;
    constexpr int identifiers = 2000;
    for (int i = 0; i < identifiers; ++i) {
        for (QChar c : sessions.touchOrStart({}, "p", 0).identifier) {
            ++counts[c];
        }
    }
    // About 484 of each; the bounds are many standard deviations wide.
    const int expected = identifiers * HttpSessionList::IdentifierLength / int(alphabet.size());
    for (QChar c : alphabet) {
        // value() gives 0 for a character never seen, so a missing character fails.
        EXPECT_GT(counts.value(c), expected * 2 / 3) << QString(c).toStdString();
        EXPECT_LT(counts.value(c), expected * 4 / 3) << QString(c).toStdString();
    }
}

}  // namespace
