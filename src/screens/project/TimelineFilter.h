#pragma once
#include "git/GitRecords.h"
#include "platform/GrowthRoom.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The five filters of the timeline, in the order their chips show.
enum class CommitTypeFilter { all, regular, ideas, versions, autoSaves };
QString toString(CommitTypeFilter filter);
std::optional<CommitTypeFilter> commitTypeFilterFromString(const QString& raw);
QList<CommitTypeFilter> allCommitTypeFilters();

// A timeline search, normalised once: spaces and tabs cut from both ends, composed to NFC. Texts match when
// they contain it ignoring letter case; canonically equivalent spellings match each other.
class TimelineQuery {
public:
    TimelineQuery() = default;
    explicit TimelineQuery(const QString& searchText);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    // `folded` is a text already composed to NFC and case-folded (see folded()); a Latin-1 one holds only
    // characters up to U+00FF.
    bool matchesFolded(QStringView folded) const;
    bool matchesFolded(QLatin1StringView folded) const;
    // The same for a Latin-1 text followed by at least kReadAhead bytes that may be read.
    bool matchesFoldedPadded(QLatin1StringView folded) const;
    static constexpr qsizetype kReadAhead = 32;
    // Start and length of every occurrence in `normalised`, left to right, none overlapping.
    QList<std::pair<qsizetype, qsizetype>> occurrences(const QString& normalised) const;

    static QString nfc(const QString& text);
    // Each character of `text` in its case-folded form, as a search that ignores letter case compares them.
    static QString folded(const QString& text);
    // The same, written to `to` (room for `size` characters).
    static void fold(const char16_t* from, qsizetype size, char16_t* to);

    // Which characters a folded text holds, a bit each: a to z and 0 to 9 a bit of their own, any other character
    // one it shares with others. A text can contain the search only if it holds every bit of the search's.
    static quint64 charactersOf(QStringView folded);
    quint64 characters() const { return m_characters; }
    // Whether the search is a single character with a bit of its own: a text holding that bit contains it.
    bool isOneCharacter() const { return m_oneCharacter; }

private:
    QString m_text;
    QString m_folded; // the search, case-folded
    quint64 m_characters = 0;
    bool m_oneCharacter = false;
    QByteArray m_narrow; // the same in Latin-1, when every character of it has a code up to U+00FF
    bool m_isNarrow = true;
};

// Whether a search or a filter narrows the timeline.
bool isFiltering(CommitTypeFilter filter, const QString& searchText);

// Entries' texts as the search reads them (composed to NFC and case-folded), kept one after the other in large
// blocks: a search then reads memory in order instead of a string of its own per entry. A text whose characters
// all have codes up to U+00FF (most are) is kept in Latin-1, a byte a character. Each entry's texts have a slot,
// given when they are added, which stays while they are kept.
class SearchTexts {
public:
    qsizetype size() const { return m_messages.size(); }
    // The slot of `entry`'s texts, or of those in `slot` of `other`, added.
    qsizetype add(const CommitEntry& entry);
    qsizetype add(const SearchTexts& other, qsizetype slot);
    bool matches(qsizetype slot, const TimelineQuery& query) const;
    // Room ahead for the texts of pages to come, a step a call; true when a step was taken.
    bool takeGrowthRoom(GrowthRoom::Lists& room)
    {
        return m_messages.takeGrowthRoom(room) || m_bodies.takeGrowthRoom(room) || room.take(m_characters);
    }
    // Their memory read ahead in parts (MemoryTouch): how many parts there are, and one of them read.
    qsizetype parts() const { return m_messages.parts() + m_bodies.parts() + 1; }
    void touch(qsizetype part) const;

private:
    // Texts end to end in chunks that never move once written.
    class Blocks {
    public:
        qsizetype size() const { return m_spans.size(); }
        // Room for `size` more characters, of two bytes each when `wide`, which the caller writes; the text is
        // then the next one.
        char* add(qsizetype size, bool wide);
        // A folded text added as it is, in Latin-1 when it can be.
        void add(QStringView folded);
        void addNone() { m_spans.append({-1, 0, 0, false}); }
        // False for a text that is not there.
        bool matches(qsizetype i, const TimelineQuery& query) const;
        void copy(const Blocks& other, qsizetype i);
        bool takeGrowthRoom(GrowthRoom::Lists& room) { return room.take(m_spans); }
        qsizetype parts() const { return m_chunks.size() + 1; }
        void touch(qsizetype part) const; // a chunk, or the spans after the last

    private:
        struct Span {
            qint32 chunk;
            qint32 size; // in characters
            qint32 start; // in bytes
            bool wide;
        };
        const char* dataOf(const Span& span) const { return m_chunks[span.chunk].constData() + span.start; }
        QList<QByteArray> m_chunks;
        qsizetype m_used = 0;    // bytes written in the last chunk
        qsizetype m_written = 0; // in all of them
        QList<Span> m_spans;
    };
    Blocks m_messages;
    Blocks m_bodies;
    QList<quint64> m_characters; // by slot: of the message and body together (TimelineQuery::charactersOf())
    QString m_scratch; // a text being folded
};

// The ids of the commits `tags` name when `filter` keeps only versions (empty for any other filter).
QSet<QString> taggedHashes(CommitTypeFilter filter, const QList<VersionTag>& tags);
// The entries of `log` at places `from` to `to` (exclusive) of `*among`, or of `log` itself without it, that pass the
// type filter and then `query`, appended to `kept` in their order; `tagged` as taggedHashes() gives it.
void appendMatchingEntries(QList<qsizetype>& kept, const QList<CommitEntry>& log, const SearchTexts& texts,
                           const QList<qsizetype>& slots, CommitTypeFilter filter, const TimelineQuery& query,
                           const QSet<QString>& tagged, const QList<qsizetype>* among, qsizetype from, qsizetype to);
// Starts the threads a search of many entries shares its work with (once), so that the first such search finds them
// running.
void startSearchHelpers();
// Where the entries that pass the type filter and then the search stand in `log`, in their order. `texts` hold the
// texts of each entry of `log` (made once per loaded log), in the slots `slots` give; `tags` decide the Versions
// filter. With `among` (ascending positions in `log`), only those entries are looked at.
QList<qsizetype> matchingEntries(const QList<CommitEntry>& log, const SearchTexts& texts,
                                 const QList<qsizetype>& slots, CommitTypeFilter filter, const QString& searchText,
                                 const QList<VersionTag>& tags, const QList<qsizetype>* among = nullptr);
// The entries of `log` that pass the type filter and then the search, in their order.
QList<CommitEntry> filteredLog(const QList<CommitEntry>& log, CommitTypeFilter filter, const QString& searchText,
                               const QList<VersionTag>& tags);
