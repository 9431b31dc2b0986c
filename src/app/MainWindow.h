#pragma once
#include <QMainWindow>
#include <QSize>
#include <functional>

// The application's one main window. Its content (sidebar and destinations) is set by the shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize firstSize{1300, 750};
    static constexpr QSize smallestSize{1100, 650};

    explicit MainWindow(QWidget* parent = nullptr);

    // Decides what closing the window does: true lets it close (hide), false keeps it open.
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }

Q_SIGNALS:
    // Every time the window becomes visible (at launch and whenever it is opened again).
    void shown();
    // After each frame painted for changes within the window (not for the window system's exposes).
    void framePainted();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> m_closeHandler;
};
