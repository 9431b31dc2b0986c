#pragma once
// A settings pane shown as a child of a plain window, as on the settings screen, with lookups by object name.
#include <QWidget>
#include <QtTest>
#include <memory>

struct PaneHost {
    std::unique_ptr<QWidget> host;
    QWidget* pane = nullptr;

    template <typename Pane, typename... Args> Pane* show(int width, int height, Args&&... args)
    {
        host = std::make_unique<QWidget>();
        host->resize(width, height);
        auto* shown = new Pane(std::forward<Args>(args)..., host.get());
        shown->resize(width, height);
        pane = shown;
        host->show();
        return shown;
    }
    void reset()
    {
        host.reset();
        pane = nullptr;
    }
    template <typename T = QWidget> T* find(const char* name) const
    {
        auto* found = pane->findChild<T*>(QString::fromLatin1(name));
        [&] { QVERIFY2(found, name); }();
        return found;
    }
    bool shown(const char* name) const { return find(name)->isVisibleTo(pane); }
};
