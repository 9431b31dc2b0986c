// Room taken ahead for lists and tables that grow a page at a time: the elements come through in order, a list
// shared with another holder leaves that holder's elements alone, and a list that grows while its room is being
// made ready keeps what was added.
#include "platform/GrowthRoom.h"

#include <QtTest>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

QList<QString> numbered(int from, int count)
{
    QList<QString> list;
    for (int i = from; i < from + count; ++i)
        list.append(QString::number(i));
    return list;
}

// Steps until the list has its room; the number of steps taken.
template <typename List>
int takeAll(GrowthRoom::Lists& room, List& list)
{
    int steps = 0;
    while (room.take(list)) {
        if (++steps > 10'000)
            break;
    }
    return steps;
}

} // namespace

class GrowthRoomTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aListKeepsItsElementsWithItsRoom_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("addedMeanwhile");
        QTest::addColumn<bool>("stepsTaken");
        QTest::newRow("short: grows as it goes") << 500 << false << 0 << false;
        QTest::newRow("full") << 40'000 << false << 0 << true;
        QTest::newRow("shared with a read") << 40'000 << true << 0 << true;
        QTest::newRow("a page added meanwhile") << 40'000 << false << 50 << true;
        QTest::newRow("grown past the room meanwhile") << 40'000 << false << 40'000 << true;
    }
    void aListKeepsItsElementsWithItsRoom()
    {
        QFETCH(int, size);
        QFETCH(bool, shared);
        QFETCH(int, addedMeanwhile);
        QFETCH(bool, stepsTaken);
        QList<QString> list = numbered(0, size);
        list.squeeze(); // no room left
        const QList<QString> other = shared ? list : QList<QString>();
        GrowthRoom::Lists room;
        QCOMPARE(room.take(list), stepsTaken);
        if (addedMeanwhile > 0) {
            room.take(list);
            list.append(numbered(size, addedMeanwhile));
        }
        takeAll(room, list);
        QCOMPARE(list, numbered(0, size + addedMeanwhile));
        if (shared)
            QCOMPARE(other, numbered(0, size));
        if (stepsTaken)
            QVERIFY(list.capacity() - list.size() >= list.size() / 4);
        QVERIFY(!room.take(list)); // it has its room
    }

    void listsOfOtherKindsAndOneAfterAnother()
    {
        std::vector<int> numbers(30'000);
        std::iota(numbers.begin(), numbers.end(), 0);
        numbers.shrink_to_fit();
        QList<QString> texts = numbered(0, 30'000);
        texts.squeeze();
        GrowthRoom::Lists room;
        // Each call takes a step for the first list short of room, as the owners ask.
        int calls = 0;
        while ((room.take(numbers) || room.take(texts)) && ++calls < 10'000) {
        }
        QVERIFY(calls > 2);
        QCOMPARE(int(numbers.size()), 30'000);
        QCOMPARE(numbers.back(), 29'999);
        QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
        QCOMPARE(texts, numbered(0, 30'000));
    }

    void aTableInPartsFindsWhatItHolds()
    {
        GrowthRoom::Table<QString, int> table;
        for (int i = 0; i < 60'000; ++i)
            table.insert(QString::number(i), i);
        table.insert(QStringLiteral("7"), -7); // replaces
        int steps = 0;
        while (table.takeRoom() && ++steps < 100) {
        }
        QVERIFY(steps > 0);
        QCOMPARE(table.size(), 60'000);
        QCOMPARE(*table.find(QStringLiteral("7")), -7);
        QCOMPARE(*std::as_const(table).find(QStringLiteral("59999")), 59'999);
        QCOMPARE(table.find(QStringLiteral("60000")), nullptr);
        qint64 sum = 0;
        table.forEachValue([&](int& value) { sum += value; });
        QCOMPARE(sum, qint64(59'999) * 60'000 / 2 - 14);
        table.clear();
        QVERIFY(table.isEmpty());
    }
};

QTEST_GUILESS_MAIN(GrowthRoomTest)
#include "test_growthroom.moc"
