#include "design/BoundedCache.h"

#include <QtTest>

class BoundedCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pastTheLimitOnlyTheOldestGo();
    void knownValuesAreNotMadeAgain();
};

void BoundedCacheTest::pastTheLimitOnlyTheOldestGo()
{
    BoundedCache<int, QString> cache(4);
    for (int round = 0; round < 2; ++round) {
        for (int key = 0; key < 10; ++key)
            cache.value(key, [key] { return QString::number(key); });
        QCOMPARE(cache.size(), 4);
        for (int key = 0; key < 10; ++key)
            QCOMPARE(cache.contains(key), key >= 6);
        // The values kept are the ones made for their keys.
        for (int key = 6; key < 10; ++key)
            QCOMPARE(cache[key], QString::number(key));
        cache.clear();
        QCOMPARE(cache.size(), 0);
    }
    // Written through the reference, kept until it is the oldest.
    cache[1] = QStringLiteral("one");
    for (int key = 2; key < 5; ++key)
        cache[key] = QString::number(key);
    QCOMPARE(cache[1], QStringLiteral("one"));
    cache[5];
    QVERIFY(!cache.contains(1));
    QCOMPARE(cache[2], QStringLiteral("2"));
}

void BoundedCacheTest::knownValuesAreNotMadeAgain()
{
    BoundedCache<QString, int> cache(3);
    int made = 0;
    const auto make = [&] { return ++made; };
    QCOMPARE(cache.value(QStringLiteral("a"), make), 1);
    QCOMPARE(cache.value(QStringLiteral("a"), make), 1);
    QCOMPARE(cache.value(QStringLiteral("b"), make), 2);
    QCOMPARE(made, 2);
    // Looking a key up again does not make it younger: it still goes first.
    cache.value(QStringLiteral("c"), make);
    cache.value(QStringLiteral("d"), make);
    QVERIFY(!cache.contains(QStringLiteral("a")));
    QVERIFY(cache.contains(QStringLiteral("b")));
}

QTEST_APPLESS_MAIN(BoundedCacheTest)
#include "test_boundedcache.moc"
